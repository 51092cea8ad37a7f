"""Graph files in every format read, through the package: small files shaped
like the ones graph collections publish and graph tools write."""

import bz2
import gzip
import io
import lzma
import re
import subprocess
import sys
from pathlib import Path

import numpy as np
import pyarrow as pa
import pyarrow.parquet as pq
import pytest

import zyrt
from zyrt._impl.edge_list import parse_edge_list, parse_metis
from zyrt._impl.errors import InputError
from zyrt._impl.networkx_formats import parse_gml, parse_graphml
from zyrt._impl.pajek import parse_pajek
from zyrt._impl.reading import read_edge_list, read_matrix_market, read_metis

# Zachary-sized shapes are too long to inline; these keep what matters: a
# banner, comment blocks, a size line, values, and an isolated node.
MATRIX_MARKET = b"""%%MatrixMarket matrix coordinate real symmetric
%-------------------------------------------------------------------------------
% name: two triangles and a bridge
% kind: undirected weighted graph
%-------------------------------------------------------------------------------
7 7 7
2 1 1.0
3 1 1.0
3 2 1.0
4 3 0.25
5 4 1.0
6 4 1.0
6 5 1.0
"""

METIS = b"""% two triangles and a bridge; vertex 7 has no neighbours
7 7 001
2 1 3 1
1 1 3 1
1 1 2 1 4 9
3 9 5 1 6 1
4 1 6 1
4 1 5 1

"""

TWO_TRIANGLES = [(2, 1), (3, 1), (3, 2), (4, 3), (5, 4), (6, 4), (6, 5)]


def labelled(edge_list):
    labels = edge_list.labels.tolist()
    return [(labels[u], labels[v]) for u, v in edge_list.edges.tolist()]


def test_matrix_market_size_line_is_never_an_edge(tmp_path):
    path = tmp_path / "graph.mtx"
    path.write_bytes(MATRIX_MARKET)
    for edge_list in (read_matrix_market(path), parse_edge_list(MATRIX_MARKET, "graph")):
        assert edge_list.format == "Matrix Market"
        assert (edge_list.node_count, len(edge_list.edges)) == (7, 7)  # node 7 is kept, alone
        assert labelled(edge_list) == TWO_TRIANGLES
        assert edge_list.has_extra_columns and not edge_list.asymmetric


def test_matrix_market_general_matrices():
    symmetric = b"%%MatrixMarket matrix coordinate pattern general\n3 3 4\n1 2\n2 1\n2 3\n3 2\n"
    assert labelled(parse_edge_list(symmetric, "m")) == [(1, 2), (2, 3)]
    asymmetric = b"%%MatrixMarket matrix coordinate pattern general\n3 3 2\n1 2\n3 2\n"
    edge_list = parse_edge_list(asymmetric, "m")
    assert labelled(edge_list) == [(1, 2), (3, 2)] and edge_list.asymmetric
    assert not edge_list.has_extra_columns


def test_metis_header_and_lists_are_never_edges(tmp_path):
    path = tmp_path / "graph.graph"
    path.write_bytes(METIS)
    edge_list = read_metis(path)
    assert edge_list.format == "METIS"
    assert (edge_list.node_count, len(edge_list.edges)) == (7, 7)
    assert labelled(edge_list) == [(v, u) for u, v in TWO_TRIANGLES]
    assert edge_list.has_extra_columns  # the edge weights, not used


@pytest.mark.parametrize(
    ("data", "message"),
    [
        (
            b"%%MatrixMarket matrix coordinate pattern general\n2 3 0\n",
            "m, line 2: the matrix has 2 rows and 3 columns",
        ),
        (
            b"%%MatrixMarket matrix coordinate pattern general\n3 3 2\n1 2\n",
            "m has 1 entries, but its size line says 2",
        ),
        (
            b"%%MatrixMarket matrix coordinate pattern general\n3 3 1\n1 \xff\n",
            "m, line 3: expected an entry 'row column' with row and column from 1 to 3: b'1 \\xff'",
        ),
    ],
)
def test_matrix_market_refusals(data, message):
    with pytest.raises(InputError) as raised:
        parse_edge_list(data, "m")
    assert str(raised.value).startswith(message)


def test_metis_refusals():
    with pytest.raises(InputError, match=r"^g: the header says 2 edges, but the adjacency lists hold 1$"):
        parse_metis(b"3 2\n2\n1\n\n", "g")
    with pytest.raises(
        InputError, match=r"^g, line 2: expected the neighbours of vertex 1 \(numbered from 1 to 3\): '2 x'$"
    ):
        parse_metis(b"3 1\n2 x\n1\n", "g")


# ---------------------------------------------------------------------------
# Every format, recognised by content or by name, from small files shaped like
# the ones people download or export.

DATA = Path(__file__).parent / "data"


def npy_file(path):
    np.save(path, np.array([[10, 20], [20, 30], [30, 10], [40, 50], [50, 60], [60, 40], [30, 40]], dtype=np.int64))


def parquet_file(path):
    table = pa.table(
        {
            "weight": [1.0, 2.0, 3.0, 4.0],
            "source": ["Zoë", "Åsa", "Zoë", "Bo"],
            "target": ["Åsa", "Bo", "Bo", "Cy"],
        }
    )
    pq.write_table(table, path)


# file, how to make it (None: in data/), format, nodes, edges, the first labels
FORMATS = [
    ("thrones.tsv", None, "edge list", 6, 7, ["Jon Snow", "Arya Stark", "Sansa Stark"]),
    ("two_triangles.mtx", None, "Matrix Market", 7, 7, [1, 2, 3]),
    ("two_triangles.graph", None, "METIS", 7, 7, [1, 2, 3]),
    ("florentine.net", None, "Pajek", 10, 11, ["Acciaiuoli", "Albizzi", "Barbadori"]),
    ("lesmis_excerpt.gml", None, "GML", 8, 7, ["Myriel", "Napoleon", "MlleBaptistine"]),
    ("airlines.graphml", None, "GraphML", 7, 6, ["AMS", "CDG", "FRA"]),
    ("edges.npy", npy_file, "NumPy", 6, 7, [10, 20, 30]),
    ("edges.parquet", parquet_file, "Parquet", 4, 4, ["Zoë", "Åsa", "Bo"]),
]


def fixture_path(tmp_path, file_name, make):
    if make is None:
        return DATA / file_name
    make(tmp_path / file_name)
    return tmp_path / file_name


@pytest.mark.parametrize(
    ("file_name", "make", "file_format", "nodes", "edges", "first_labels"), FORMATS, ids=[case[2] for case in FORMATS]
)
def test_every_format_reads_its_fixture_by_name_by_content_and_compressed(
    tmp_path, file_name, make, file_format, nodes, edges, first_labels
):
    path = fixture_path(tmp_path, file_name, make)
    expected = read_edge_list(path)
    assert (expected.format, expected.node_count, len(expected.edges)) == (file_format, nodes, edges)
    assert list(expected.labels[:3]) == first_labels
    data = path.read_bytes()
    disguised = tmp_path / "graph.dat"  # a name that says nothing
    disguised.write_bytes(data)
    for compress in (None, gzip.compress, bz2.compress, lzma.compress):
        source = disguised
        if compress is not None:
            source = tmp_path / f"graph.{compress.__module__}"
            source.write_bytes(compress(data))
        edge_list = read_edge_list(source)
        assert edge_list.format == file_format, source
        assert np.array_equal(edge_list.edges, expected.edges)
        assert list(edge_list.labels) == list(expected.labels)
        assert edge_list.compression == (
            None if compress is None else {"gzip": "gzip", "bz2": "bzip2", "lzma": "xz"}[compress.__module__]
        )
    with open(path, "rb") as stream:  # an open file, which has no name to go by when piped
        assert np.array_equal(read_edge_list(io.BytesIO(stream.read())).edges, expected.edges)


def test_formats_keep_node_order_and_isolated_nodes():
    pajek = read_edge_list(DATA / "florentine.net")
    assert pajek.labels[-1] == "Pucci" and not (pajek.edges == 9).any()
    assert pajek.directed and pajek.notes == ("arcs (directed edges) read as undirected edges, one for each arc",)
    assert pajek.has_extra_columns
    labels = pajek.labels
    assert [(labels[u], labels[v]) for u, v in pajek.edges.tolist()][-3:] == [
        ("Peruzzi", "Strozzi"),
        ("Ridolfi", "Strozzi"),
        ("Albizzi", "Ridolfi"),
    ]  # arcs, then the list
    gml = read_edge_list(DATA / "lesmis_excerpt.gml")
    assert gml.labels[-1] == "Valjean" and gml.has_extra_columns  # its "value" on every edge
    graphml = read_edge_list(DATA / "airlines.graphml")
    assert graphml.labels == ["AMS", "CDG", "FRA", "LHR", "KEF", "JFK", "BOS"] and not graphml.directed


def test_detect_takes_an_edge_list_as_it_is():
    edge_list = read_edge_list(DATA / "thrones.tsv")
    with pytest.warns(zyrt.WeightsIgnoredWarning, match="ignoring the weights or further columns of"):
        partition = zyrt.detect(edge_list)
    assert partition.nodes == edge_list.labels
    pairs = [(edge_list.labels[u], edge_list.labels[v]) for u, v in edge_list.edges.tolist()]
    assert partition.membership == zyrt.detect(pairs).membership
    assert zyrt.read_edge_list is read_edge_list and isinstance(edge_list, zyrt.EdgeList)


@pytest.mark.parametrize(
    ("name", "data", "file_format", "expected"),
    [
        # content first: a Matrix Market banner in a file named .graph
        ("g.graph", MATRIX_MARKET, None, 7),
        # an edge list whose first line could be a METIS header, but whose lines are no METIS graph
        ("g.dat", b"3 2\n1 2\n2 3\n", None, 3),
        ("g.dat", b"5000000 7\n12 9999999\n", None, 2),  # a vertex beyond n: no METIS list
        ("g.dat", b"% c\n4 1\n2\n1\n\n", None, 1),  # a METIS graph, vertices 3 and 4 alone
        ("-", b"1 2\n", None, 1),  # a file named "-" is a file
        # and the same read as METIS when asked, which finds it is not one
        ("g.dat", b"3 2\n1 2\n2 3\n", "metis", "g.dat', line 2: "),
        ("g.dat", b"1 2\n2 3\n", "pajek", "g.dat' is not a Pajek network"),
        ("g.graph", b"<?xml version='1.0'?><gexf/>", None, "g.graph' is XML but not GraphML"),
    ],
)
def test_content_then_name_then_what_is_asked(tmp_path, name, data, file_format, expected):
    path = tmp_path / name
    path.write_bytes(data)
    if isinstance(expected, str):
        with pytest.raises(InputError, match=f"^'.*{re.escape(expected)}"):
            read_edge_list(path, format=file_format)
        return
    assert len(read_edge_list(path, format=file_format).edges) == expected


def test_a_name_that_says_metis_is_named_in_the_error(tmp_path):
    path = tmp_path / "social.graph"
    path.write_bytes(b"source target\nann bob\n")
    with pytest.raises(InputError, match=r"\(read as METIS, as the file's name says\)$"):
        read_edge_list(path)
    assert read_edge_list(path, format="edgelist").labels == ["ann", "bob"]
    with pytest.raises(ValueError, match="format must be one of edgelist, matrixmarket"):
        read_edge_list(path, format="csv")
    with pytest.raises(InputError, match="is a METIS file: a header line is a matter of edge lists"):
        read_edge_list(DATA / "two_triangles.graph", header=True)


PAJEK_REFUSALS = [
    (b"*Vertices 3\n1 2\n*Edges\n1 4\n", "g, line 4: expected two vertex numbers from 1 to 3: '1 4'"),
    (b"*Vertices 3\n*Edges\n1 2\n\n% c\n2 x\n", "g, line 6: expected two vertex numbers from 1 to 3: '2 x'"),
    (
        b"% c\n*Vertices 3\n*Edges\n1 2\n3\n",
        "g, line 5: expected two vertex numbers from 1 to 3: '3'",
    ),  # refused by the native reader, then named line by line
    (b"*Vertices 3\n*Edgeslist\n1 2 7\n", "g, line 3: expected vertex numbers from 1 to 3: '1 2 7'"),
    (b'*Vertices 3\n0 "a"\n', "g, line 2: expected a vertex number from 1 to 3: '0 \"a\"'"),
    (b"*Vertices 2\n*Matrix\n0 1\n1 0\n", "g, line 2: a matrix is not read: write the network with *Edges or *Arcs"),
    (b"*Vertices 2\n*Partition\n", "g, line 2: expected *Vertices, *Edges, *Arcs, *Edgeslist or *Arcslist"),
    (b"*Edges\n1 2\n*Vertices 2\n", "g, line 1: the edges come before the '*Vertices n' line"),
    (b"*Vertices many\n", "g, line 1: expected '*Vertices n' with the number of vertices"),
    (b"*Network a\n*Vertices 1\n*Network b\n", "g, line 3: a second network"),
    (b'*Vertices 2\n1 "\xff"\n', "g, line 2 is not UTF-8 text"),
]


@pytest.mark.parametrize(("data", "message"), PAJEK_REFUSALS)
def test_pajek_refusals_name_the_line(data, message):
    with pytest.raises(InputError) as raised:
        parse_pajek(data, "g")
    assert str(raised.value).startswith(message)


def test_pajek_labels_numbers_and_empty_sections():
    # Labels only when every vertex has its own; vertices listed in any order.
    named = parse_pajek(b'*vertices 3\n2 b\n1 "a a"\n3 c\n*edges\n1 3\n', "g")
    assert named.labels == ["a a", "b", "c"] and named.edges.tolist() == [[0, 2]]
    for data in (b"*Vertices 3\n1 a\n2 b\n*Edges\n1 3\n", b"*Vertices 3\n1 a\n2 a\n3 b\n*Edges\n1 3\n"):
        assert parse_pajek(data, "g").labels.tolist() == [1, 2, 3]
    empty = parse_pajek(b"\xef\xbb\xbf*Vertices 4\r*Arcs\r% none\r*Edges\r\r", "g")
    assert (empty.node_count, len(empty.edges), empty.directed) == (4, 0, False)


@pytest.mark.parametrize(
    ("module", "path", "message"),
    [
        (
            "networkx",
            DATA / "lesmis_excerpt.gml",
            "is a GML file, which is read with networkx: pip install 'zyrt[networkx]'",
        ),
        (
            "networkx",
            DATA / "airlines.graphml",
            "is a GraphML file, which is read with networkx: pip install 'zyrt[networkx]'",
        ),
        ("pyarrow", None, "is a Parquet file, which is read with pyarrow: pip install 'zyrt[pyarrow]'"),
    ],
)
def test_a_missing_extra_is_named_in_one_line(tmp_path, module, path, message):
    if path is None:
        path = tmp_path / "edges.parquet"
        parquet_file(path)
    result = subprocess.run(
        [
            sys.executable,
            "-c",
            f"import sys; sys.modules[{module!r}] = None\n"
            "from zyrt._impl.cli import main; sys.exit(main(sys.argv[1:]))",
            str(path),
        ],
        capture_output=True,
        stdin=subprocess.DEVNULL,
        check=False,
    )
    assert result.returncode == 1
    assert result.stderr.decode() == f"zyrt: error: {str(path)!r} {message}\n"


def test_networkx_formats_directed_labels_and_refusals():
    directed = parse_graphml(
        b'<graphml xmlns="http://graphml.graphdrawing.org/xmlns"><graph edgedefault="directed">'
        b'<node id="a"/><node id="b"/><edge source="a" target="b"/><edge source="b" target="a"/></graph></graphml>',
        "g",
    )
    assert directed.directed and len(directed.edges) == 2 and directed.notes
    unlabelled = parse_gml(b"graph [ node [ id 7 ] node [ id 3 ] edge [ source 7 target 3 ] ]", "g")
    assert unlabelled.labels.tolist() == [7, 3]  # by id where the nodes have no labels
    with pytest.raises(InputError, match=r"^g is not a valid GML file: edge #1 \(0--1\) is duplicated"):
        parse_gml(b"graph [ node [ id 0 ] node [ id 1 ] edge [ source 0 target 1 ] edge [ source 0 target 1 ] ]", "g")
    with pytest.raises(InputError, match=r"^g is not a valid GraphML file: "):
        parse_graphml(b"<graphml><graph><node id='a'></graph>", "g")


def test_numpy_arrays(tmp_path):
    path = tmp_path / "edges.npy"
    np.save(path, np.array([[5.0, 7.0], [7.0, 9.0]]))  # whole numbers in floats, as np.loadtxt gives
    assert read_edge_list(path).labels.tolist() == [5, 7, 9]
    np.save(path, np.asfortranarray(np.array([[1, 2, 0], [2, 3, 1], [3, 1, 0], [1, 3, 1]], dtype=np.int16)))
    edge_list = read_edge_list(path)
    assert edge_list.labels.tolist() == [1, 2, 3] and edge_list.has_extra_columns
    for array, message in [
        (np.array([[1, 2, 3], [2, 3, 4]]), r"not \(2, 3\): for a row of sources and a row of targets, pass array\.T"),
        (np.array([True, False]), r"not \(2,\)"),
        (np.empty((0, 2), np.int64), "has no edges"),
        (np.array([[1, "a"]], dtype=object), "the array holds object, not node labels"),
    ]:
        np.save(path, array, allow_pickle=True)
        with pytest.raises(InputError, match=message):
            read_edge_list(path)
    np.save(path, np.array([[1, 2], [2, 3]]))
    path.write_bytes(path.read_bytes()[:-3])
    with pytest.raises(InputError, match=r"is not a valid NumPy file: it ends before its \(2, 2\) array"):
        read_edge_list(path)


def test_parquet_tables(tmp_path):
    path = tmp_path / "edges.parquet"
    parquet_file(path)
    edge_list = read_edge_list(path)
    # text labels numbered in order of first appearance, as an edge list's are
    assert edge_list.labels == ["Zoë", "Åsa", "Bo", "Cy"]
    assert edge_list.edges.tolist() == [[0, 1], [1, 2], [0, 2], [2, 3]] and edge_list.has_extra_columns
    pq.write_table(pa.table({"from": [3, 1], "to": [1, 2]}), path)  # no source and target: the first two
    assert read_edge_list(path).labels.tolist() == [3, 1, 2]
    pq.write_table(pa.table({"a": ["x", None], "b": ["y", "z"]}), path)
    with pytest.raises(InputError, match="the column 'a' has 1 missing values"):
        read_edge_list(path)
    path.write_bytes(b"PAR1 and nothing else")
    with pytest.raises(InputError, match="is not a valid Parquet file"):
        read_edge_list(path)
