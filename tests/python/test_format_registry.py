"""Every input and output format is one record, and everything that names
formats goes by the records: walked record by record, each is in the
command's help, recognised (by content, by a guess, or else as an edge list),
found by its extensions, read when named, and its unused values reported in
its own words."""

import contextlib
import gzip
import io
import json
import re

import numpy as np
import pyarrow as pa
import pyarrow.parquet as pq
import pytest

from zyrt import _native
from zyrt._impl.cli import main
from zyrt._impl.errors import InputError
from zyrt._impl.formats import INPUT_FORMATS, format_by_name
from zyrt._impl.output import DEFAULT, ROW_FORMATS, format_for
from zyrt._impl.reading import read_edge_list


def npy_bytes():
    stream = io.BytesIO()
    np.save(stream, np.array([[1, 2, 7, 7], [2, 3, 7, 7], [3, 1, 7, 7]], dtype=np.int64))
    return stream.getvalue()


def parquet_bytes():
    stream = io.BytesIO()
    pq.write_table(pa.table({"source": ["a", "b", "c"], "target": ["b", "c", "a"], "weight": [1.0, 2.0, 3.0]}), stream)
    return stream.getvalue()


# A triangle in every format, with values beside its ends that are not used.
TRIANGLES = {
    "edgelist": lambda: b"a b 1.5\nb c 2\nc a 3\n",
    "matrixmarket": lambda: b"%%MatrixMarket matrix coordinate real symmetric\n3 3 3\n2 1 0.5\n3 2 1\n3 1 2\n",
    "metis": lambda: b"3 3 001\n2 5 3 6\n1 5 3 7\n1 6 2 7\n",
    "adjlist": lambda: b"a b c\nb c\nc\n",  # every field a node: nothing unused
    "pajek": lambda: b'*Vertices 3\n1 "a"\n2 "b"\n3 "c"\n*Edges\n1 2 1.5\n2 3 2\n3 1 3\n',
    "gml": lambda: (
        b'graph [\n  node [ id 0 label "a" ]\n  node [ id 1 label "b" ]\n  node [ id 2 label "c" ]\n'
        b"  edge [ source 0 target 1 value 2 ]\n  edge [ source 1 target 2 value 2 ]\n"
        b"  edge [ source 2 target 0 value 2 ]\n]\n"
    ),
    "graphml": lambda: (
        b'<?xml version="1.0"?>\n<graphml xmlns="http://graphml.graphdrawing.org/xmlns">\n'
        b'  <key id="w" for="edge" attr.name="weight" attr.type="double"/>\n'
        b'  <graph edgedefault="undirected">\n    <node id="a"/><node id="b"/><node id="c"/>\n'
        b'    <edge source="a" target="b"><data key="w">1</data></edge>\n'
        b'    <edge source="b" target="c"><data key="w">2</data></edge>\n'
        b'    <edge source="c" target="a"><data key="w">3</data></edge>\n  </graph>\n</graphml>\n'
    ),
    "npy": npy_bytes,
    "parquet": parquet_bytes,
}


def command_help():
    out = io.StringIO()
    with contextlib.redirect_stdout(out), pytest.raises(SystemExit):
        main(["--help"])
    return " ".join(out.getvalue().split())


def test_every_input_format_has_its_triangle_here():
    assert [record.key for record in INPUT_FORMATS] == list(TRIANGLES)


@pytest.mark.parametrize("record", INPUT_FORMATS, ids=lambda record: record.key)
def test_every_input_format_goes_by_its_record(tmp_path, record):
    shown = command_help()
    assert " ".join(record.described.split()) in shown
    assert re.search(rf"--input-format FORMAT read INPUT as [a-z, ]*\b{record.key}\b", shown)
    assert f'"{record.key}"' in read_edge_list.__doc__  # the documented names of format=
    for extension in record.extensions:
        assert format_by_name(f"graph{extension}.gz") is record

    path = tmp_path / "graph.dat"  # a name that says nothing: the content tells
    path.write_bytes(TRIANGLES[record.key]())
    if record.looks_like is not None:  # what the content cannot tell for certain is refused until named
        with pytest.raises(InputError, match=f"looks like an? {record.name}: name its format, {record.key} "):
            read_edge_list(path)
        path = path.rename(tmp_path / f"graph{record.extensions[0]}")
    found = read_edge_list(path)
    asked = read_edge_list(path, format=record.key)
    # Decompressed into a buffer, which is checked as text as it arrives
    # unless the record says the format is binary.
    packed = tmp_path / f"packed{record.extensions[0] if record.looks_like else '.dat'}"
    packed.write_bytes(gzip.compress(TRIANGLES[record.key]()))
    unpacked = read_edge_list(packed)
    assert record.binary == (b"\0" in TRIANGLES[record.key]())
    for edge_list in (found, asked, unpacked):
        assert (edge_list.input_format, edge_list.format) == (record.key, record.name)
        assert (edge_list.node_count, len(edge_list.edges), edge_list.has_extra_columns) == (3, 3, bool(record.unused))

    stats = tmp_path / "stats.json"
    code = main([str(path), "-o", str(tmp_path / "rows.tsv"), "--stats", str(stats), "--quiet"])
    assert code == 0
    statistics = json.loads(stats.read_text())
    assert statistics["format"] == record.name
    assert statistics["warnings"] == ([f"{str(path)!r}: ignoring {record.unused}"] if record.unused else [])


@pytest.mark.parametrize("record", ROW_FORMATS, ids=lambda record: record.key)
def test_every_row_format_goes_by_its_record(record):
    assert f"-f {{{','.join(row.key for row in ROW_FORMATS)}}}" in command_help()
    for extension in record.extensions + record.other_extensions:
        assert format_for(f"rows{extension}", None) == record.key
    assert format_for("rows", None) == DEFAULT.key
    written = io.BytesIO()
    _native.write_rows(written, record.key, np.array([1, 0]), np.array([0, 1]), ["a", "b"])
    assert b"b" in written.getvalue() and written.getvalue().endswith(b"\n")


def test_a_named_format_is_read_as_named(tmp_path):
    # The content marks Matrix Market; asked for an edge list, the reader of
    # edge lists reads it (the banner is a comment line), as every named
    # format is read by its own reader.
    path = tmp_path / "graph.mtx"
    path.write_bytes(TRIANGLES["matrixmarket"]())
    edge_list = read_edge_list(path, format="edgelist")
    assert edge_list.input_format == "edgelist"
    assert edge_list.labels.tolist()[:2] == [3, 2] and edge_list.edges.tolist()[0] == [0, 0]  # the size line
    assert read_edge_list(path).input_format == "matrixmarket"


def test_matrix_market_is_recognised_by_the_rule_its_reader_keeps(tmp_path):
    # The banner in any case, as the reader takes it: recognised by content
    # (it was recognised case-sensitively, and a lowercase banner in a file
    # named .graph was read as METIS and refused).
    path = tmp_path / "g.graph"
    path.write_bytes(TRIANGLES["matrixmarket"]().replace(b"%%MatrixMarket", b"%%matrixmarket"))
    assert read_edge_list(path).input_format == "matrixmarket"
