"""Input that used to be read as something it is not, or that ended in an
internal exception: each is now read as what it is, or refused with the
package's InputError (one line: the input, the line, what to do), from the
Python API and the command alike."""

import bz2
import gzip
import io
import json
import lzma
import os
import re
import stat
import subprocess
import sys
from pathlib import Path

import networkx as nx
import pyarrow as pa
import pyarrow.parquet as pq
import pytest

import zyrt
from zyrt._impl.adapters import networkx_edges
from zyrt._impl.cli import main
from zyrt._impl.errors import InputError


def read(tmp_path, file_name, content, **options):
    path = tmp_path / file_name
    path.write_bytes(content)
    return zyrt.read_edge_list(path, **options)


def command(tmp_path, *arguments):
    """The command's status, its error line, and its --stats."""
    stats = tmp_path / "stats.json"
    error = io.StringIO()
    stderr, sys.stderr = sys.stderr, error
    try:
        status = main([*map(str, arguments), "-o", str(tmp_path / "rows.tsv"), "--stats", str(stats), "-q"])
    finally:
        sys.stderr = stderr
    return status, error.getvalue(), json.loads(stats.read_text()) if status == 0 else None


# --- Content that looks like METIS, or like an adjacency list ----------------

CYCLE_WITH_A_WRONG_COUNT = b"5 6\n2 5\n1 3\n2 4\n3 5\n4 1\n"  # a 5-cycle whose header says 6 edges


def test_content_that_looks_like_metis_but_is_no_metis_graph_is_refused_naming_both_readings(tmp_path):
    # It was read as an edge list of "6 nodes, 6 edges", node 6 invented from the header.
    with pytest.raises(InputError) as refused:
        read(tmp_path, "g.txt", CYCLE_WITH_A_WRONG_COUNT)
    message = str(refused.value)
    assert message.startswith("'") and "header says 6 edges" in message
    assert "read as METIS, as its content looks" in message and "name its format, edgelist" in message
    named = read(tmp_path, "g.txt", CYCLE_WITH_A_WRONG_COUNT, format="edgelist")
    assert (named.node_count, len(named.edges)) == (6, 6)
    status, error, _ = command(tmp_path, tmp_path / "g.txt")
    assert status == 1 and error.count("\n") == 1 and "METIS" in error and "edgelist" in error


@pytest.mark.parametrize(
    ("content", "nodes"),
    [
        (b"1 2\n", 2),  # one edge: no METIS graph has one vertex and two edges
        (b"3 1\n1 2\n", 3),  # vertex 1 would list itself
        (b"4 5\n6 7\n", 4),  # a vertex beyond n
    ],
)
def test_small_edge_lists_are_not_taken_for_metis(tmp_path, content, nodes):
    edge_list = read(tmp_path, "g.txt", content)
    assert (edge_list.input_format, edge_list.node_count) == ("edgelist", nodes)


def networkx_graph():
    graph = nx.Graph()
    graph.add_nodes_from(["lone"])
    graph.add_edges_from([("a", "b"), ("a", "c"), ("b", "c"), ("c", "d"), ("d", "d"), ("d", "7"), ("7", "007")])
    return graph


def test_an_adjacency_list_reads_as_networkx_reads_it(tmp_path):
    path = tmp_path / "g.adjlist"
    nx.write_adjlist(networkx_graph(), path)
    expected, _ = networkx_edges(nx.read_adjlist(path), data=True)
    by_name = zyrt.read_edge_list(path)
    renamed = tmp_path / "g.txt"
    renamed.write_bytes(path.read_bytes())
    named = zyrt.read_edge_list(renamed, format="adjlist")
    for edge_list in (by_name, named):
        assert (edge_list.input_format, edge_list.format) == ("adjlist", "adjacency list")
        assert edge_list.labels == expected.nodes  # text, as networkx reads it: "7" and "007" are two nodes
        assert edge_list.edges.tolist() == expected.edges.tolist()
    assert zyrt.detect(by_name).membership == zyrt.detect(nx.read_adjlist(path)).membership

    # Written by hand, each edge from both of its ends: one edge each, as networkx has it.
    both_ends = read(tmp_path, "h.adjlist", b"1 2 3 # a triangle\n2 1 3\n3 1 2\n\n   \n")
    assert both_ends.edges.tolist() == [[0, 1], [0, 2], [1, 2]] and both_ends.labels == ["1", "2", "3"]
    status, _, stats = command(tmp_path, renamed, "--input-format", "adjlist")
    assert status == 0 and stats["format"] == "adjacency list" and stats["warnings"] == []


@pytest.mark.parametrize(
    "content",
    [
        b"1 2 3 4\n2 3\n3 4 5\n",  # read as pairs, with "columns ignored", it lost edges 1-3, 1-4 and 3-5
        b"# written by networkx\n1 2 3\n2 3\n3\n",  # the last line, a node alone, was refused without a word why
    ],
)
def test_content_that_looks_like_an_adjacency_list_is_refused_until_a_format_is_named(tmp_path, content):
    with pytest.raises(InputError, match=r"looks like an adjacency list: name its format, adjlist \(or edgelist"):
        read(tmp_path, "g.txt", content)
    assert read(tmp_path, "g.txt", content, format="adjlist").input_format == "adjlist"
    status, error, _ = command(tmp_path, tmp_path / "g.txt")
    assert status == 1 and error.count("\n") == 1 and "--input-format" not in error and "adjlist" in error


@pytest.mark.parametrize(
    "content",
    [
        b"a b 1\na c 2\nb c 3\n",  # weights: a node starts several lines
        b"1 2 0.5\n2 3 0.5\n3 4 0.5\n",  # a path with weights: every line as long
        b"Jon Snow\tArya Stark\t1\nSansa\tArya Stark\t2\n",  # tabs separate the fields, not the spaces
        b'"Smith, J",bob,1\nbob,alice,2\n',  # and commas
    ],
)
def test_edge_lists_with_weights_are_not_taken_for_adjacency_lists(tmp_path, content):
    edge_list = read(tmp_path, "g.txt", content)
    assert edge_list.input_format == "edgelist" and edge_list.has_extra_columns


def test_an_edge_list_with_a_label_missing_is_not_taken_for_an_adjacency_list(tmp_path):
    with pytest.raises(InputError) as refusal:
        read(tmp_path, "g.txt", b"1 2\n2 3\n4\n")
    assert str(refusal.value).endswith("line 3: expected two node labels: '4'")


# --- Two nodes under one label ---------------------------------------------


def parquet_bytes(table):
    stream = io.BytesIO()
    pq.write_table(table, stream)
    return stream.getvalue()


@pytest.mark.parametrize(
    ("file_name", "content", "message"),
    [
        (
            "g.gml",
            b'graph [\n node [ id 0 label 1 ]\n node [ id 1 label "1" ]\n edge [ source 0 target 1 ]\n]\n',
            "two different nodes, 1 and '1', would both be written as '1': give the nodes labels of one type",
        ),
        (
            "g.parquet",
            parquet_bytes(pa.table({"source": [1, 2], "target": ["1", "x"]})),
            "the columns 'source' (int64) and 'target' (string) hold labels of different types",
        ),
    ],
)
def test_labels_of_two_types_that_read_alike_are_refused(tmp_path, file_name, content, message):
    # Both were read as two nodes, written as two rows labelled 1.
    with pytest.raises(InputError, match=re.escape(message)):
        read(tmp_path, file_name, content)


def test_labels_of_two_types_that_read_apart_are_kept():
    content = b'graph [\n node [ id 0 label 1 ]\n node [ id 1 label "a" ]\n edge [ source 0 target 1 ]\n]\n'
    assert zyrt.read_edge_list(io.BytesIO(content), format="gml").labels == ["1", "a"]


# --- Compressed input: every stream, and nothing else ------------------------


@pytest.mark.parametrize(
    ("content", "nodes"),
    [
        (bz2.compress(b"1 2\n") + bz2.compress(b"3 4\n"), 4),
        (lzma.compress(b"1 2\n") + lzma.compress(b"3 4\n"), 4),
        (lzma.compress(b"1 2\n") + b"\0" * 8 + lzma.compress(b"3 4\n"), 4),  # xz's padding between streams
        (gzip.compress(b"1 2\n") + gzip.compress(b"3 4\n"), 4),
        (b"BZh 2\n2 3\n", 3),  # text that starts as bzip2 does: it was refused as "not a valid bzip2 file"
        (b"BZh9 2\n", 2),
        (bz2.compress(b"1 2\n") + b"3 4\n", "'g.dat' is not a valid bzip2 file (what follows its first stream"),
        (lzma.compress(b"1 2\n") + b"3 4\n", "'g.dat' is not a valid xz file (what follows its first stream"),
        (lzma.compress(b"1 2\n")[:-3], "'g.dat' is not a valid xz file (it ends inside its first stream)"),
        (gzip.compress(b"1 2\n") + b"3 4\n", "'g.dat' is not a valid gzip file"),
    ],
)
@pytest.mark.parametrize("source", ["path", "stream"])
def test_every_compressed_stream_is_read_and_data_after_the_last_is_refused(
    tmp_path, monkeypatch, content, nodes, source
):
    # What followed a bzip2 or xz stream that was no stream was dropped without a word.
    monkeypatch.chdir(tmp_path)
    Path("g.dat").write_bytes(content)
    given = "g.dat" if source == "path" else NamedStream(content, "g.dat")  # a stream is not mapped
    if isinstance(nodes, str):
        with pytest.raises(InputError) as refused:
            zyrt.read_edge_list(given)
        assert str(refused.value).startswith(nodes)
    else:
        assert zyrt.read_edge_list(given).node_count == nodes


class NamedStream(io.BytesIO):
    def __init__(self, content, name):
        super().__init__(content)
        self.name = name


def test_a_named_format_is_read_as_named_by_the_command(tmp_path):
    path = tmp_path / "g.mtx"
    path.write_bytes(b"%%MatrixMarket matrix coordinate pattern symmetric\n3 3 2\n2 1\n3 2\n")
    status, _, stats = command(tmp_path, path, "--input-format", "edgelist")
    assert status == 0 and stats["format"] == "edge list" and stats["nodes"] == 3  # the size line is an edge


# --- Errors that escaped as internal exceptions ------------------------------


def npy_with_header(shape, descr="'<i8'"):
    header = f"{{'descr': {descr}, 'fortran_order': False, 'shape': {shape}, }}".ljust(118) + "\n"
    return b"\x93NUMPY\x01\x00" + len(header).to_bytes(2, "little") + header.encode() + b"\0" * 32


LATE_GRAPHML = (
    b'<?xml version="1.0"?>\n<!-- ' + b"x" * 70000 + b' -->\n<graphml xmlns="http://graphml.graphdrawing.org/xmlns">'
    b'<graph edgedefault="undirected"><node id="a"/><node id="b"/><edge source="a" target="b"/></graph></graphml>\n'
)

# (file name, content, the start of the error, or the node count read); what each gave before.
CASES = {
    "pajek tab": ("g.net", b"*Vertices 3\n*Edges\n1\t2\n2 3\n", 3),  # line 4 refused: fields by tabs
    "pajek tab, bad line": (
        "g.net",
        b"*Vertices 3\n*Edges\n1\t2\n2 3\n2 9\n",
        "'g.net', line 5: expected two vertex numbers from 1 to 3: '2 9'",  # named line 4
    ),
    "pajek no-break space": (
        "g.net",
        "*Vertices 3\n*Edges\n1 2\n2\u00a03\n".encode(),
        "'g.net', line 4: expected two vertex numbers from 1 to 3",  # AssertionError
    ),
    "pajek control byte in lists": (
        "g.net",
        b"*Vertices 3\n*Edgeslist\n1 2\x1c3\n",
        "'g.net', line 3: expected vertex numbers from 1 to 3",
    ),
    "pajek vertex count of 5000 digits": (
        "g.net",
        b"*Vertices " + b"9" * 5000 + b"\n",
        "'g.net', line 1: 99999999999999999999... vertices is more than the detector's limit",  # ValueError
    ),
    "pajek vertex number of 5000 digits": (
        "g.net",
        b"*Vertices 2\n" + b"1" * 5000 + b' "a"\n',
        "'g.net', line 2: expected a vertex number from 1 to 2",  # ValueError
    ),
    "matrix market banner not ascii": (
        "g.mtx",
        b"%%MatrixMarket matrix coordinate pattern symmetric \xe9\n3 3 2\n2 1\n3 2\n",
        "'g.mtx', line 1: expected a Matrix Market header",
    ),
    "first label of 4301 digits": ("g.txt", b"1" * 4301 + b" 2\n2 3\n", 3),  # ValueError from int()
    "npy negative shape": ("g.npy", npy_with_header("(-1, 2)"), "'g.npy' is not a valid NumPy file: its shape"),
    "npy absurd shape": ("g.npy", npy_with_header("(1180591620717411303424, 2)"), "'g.npy' is not a valid NumPy file"),
    "npy sub-array": ("g.npy", npy_with_header("(2,)", "('<i8', (2,))"), "'g.npy': the array holds"),
    "parquet lists": (
        "g.parquet",
        parquet_bytes(pa.table({"source": [[1, 2], [3]], "target": [[1], [2]]})),
        "'g.parquet': the column 'source' holds list<element: int64>, not node labels",  # TypeError
    ),
    "parquet structs": (
        "g.parquet",
        parquet_bytes(pa.table({"source": [{"a": 1}], "target": [{"a": 2}]})),
        "'g.parquet': the column 'source' holds struct<a: int64>, not node labels",  # TypeError
    ),
    "parquet one name twice": (
        "g.parquet",
        parquet_bytes(pa.Table.from_arrays([pa.array([1, 2]), pa.array([2, 3])], names=["a", "a"])),
        "'g.parquet': the table has several columns named 'a': rename them",  # KeyError
    ),
    "graphml without xmlns": (
        "g.graphml",
        b'<?xml version="1.0"?>\n<graphml><graph edgedefault="undirected"><node id="a"/><node id="b"/>'
        b'<edge source="a" target="b"/></graph></graphml>\n',
        2,  # "a bytes-like object is required"
    ),
    "graphml after 64 KiB": ("g.graphml", LATE_GRAPHML, 2),  # "XML but not GraphML"
}


@pytest.mark.parametrize("case", CASES.values(), ids=CASES.keys())
def test_every_reader_reads_or_raises_its_input_error(tmp_path, monkeypatch, case):
    file_name, content, expected = case
    monkeypatch.chdir(tmp_path)
    Path(file_name).write_bytes(content)
    if isinstance(expected, int):
        assert zyrt.read_edge_list(file_name).node_count == expected
        return
    with pytest.raises(InputError) as refused:
        zyrt.read_edge_list(file_name)
    assert str(refused.value).startswith(expected)
    status, error, _ = command(tmp_path, file_name)
    assert (status, error) == (1, f"zyrt: error: {refused.value}\n")


def test_arrows_own_memory_error_stays_a_memory_error(tmp_path, monkeypatch):
    # It was reported as "not a valid Parquet file".
    def exhausted(*arguments, **options):
        raise pa.ArrowMemoryError("malloc of size 1 failed")

    monkeypatch.setattr(pq.ParquetFile, "read", exhausted)
    with pytest.raises(MemoryError, match="malloc"):
        read(tmp_path, "g.parquet", parquet_bytes(pa.table({"source": [1], "target": [2]})))


# --- What read_edge_list takes -------------------------------------------------


def test_read_edge_list_takes_text_files_and_bytes_paths(tmp_path):
    path = tmp_path / "g.txt"
    path.write_text("a b\nb c\n")
    with open(path, encoding="utf-8") as text_file:
        sources = [text_file, io.StringIO("a b\nb c\n"), os.fsencode(path), str(path), path]
        for source in sources:
            edge_list = zyrt.read_edge_list(source)
            assert (edge_list.labels, edge_list.edges.tolist()) == (["a", "b", "c"], [[0, 1], [1, 2]])


@pytest.mark.parametrize(
    ("arguments", "options", "message"),
    [
        ((3,), {}, r"a file descriptor \(3\) is not read: pass a path, or the file opened with open\(3, 'rb'\)"),
        ((object(),), {}, "expected a path or a file open for reading, not object"),
        ((io.BytesIO(b"a b\n"),), {"header": "yes"}, "header must be True, False or None, not 'yes'"),
        ((io.BytesIO(b"a b\n"),), {"format": 1}, "format must be the name of a format or None, not 1"),
    ],
)
def test_read_edge_list_refuses_what_it_does_not_take(arguments, options, message):
    with pytest.raises(TypeError, match=message):
        zyrt.read_edge_list(*arguments, **options)


# --- Help and version that cannot be written ----------------------------------


@pytest.mark.parametrize("option", ["--help", "--version"])
def test_help_and_version_that_cannot_be_written_fail(tmp_path, option):
    full = tmp_path / "full"  # a device like /dev/full: every write fails with ENOSPC
    try:
        os.mknod(full, stat.S_IFCHR | 0o666, os.makedev(1, 7))
    except PermissionError:
        pytest.skip("making a device node needs root")
    with open(full, "w") as stdout:
        done = subprocess.run(
            [sys.executable, "-m", "zyrt", option], stdout=stdout, stderr=subprocess.PIPE, text=True, check=False
        )
    assert (done.returncode, done.stderr) == (1, "zyrt: error: cannot write standard output: No space left on device\n")
    closed = subprocess.run(  # a reader that went away, as with "| head": quiet, as before
        f"{sys.executable} -m zyrt {option} | true", shell=True, capture_output=True, text=True, check=False
    )
    assert closed.stderr == ""
