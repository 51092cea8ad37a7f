"""Matrix Market and METIS files, read through the package: small files
shaped like the ones graph collections publish."""

import pytest

from zyrt.edge_list import parse_edge_list, parse_metis
from zyrt.reading import read_matrix_market, read_metis
from zyrt.errors import InputError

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
        (b"%%MatrixMarket matrix coordinate pattern general\n2 3 0\n", "m, line 2: the matrix has 2 rows and 3 columns"),
        (b"%%MatrixMarket matrix coordinate pattern general\n3 3 2\n1 2\n", "m has 1 entries, but its size line says 2"),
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
    with pytest.raises(InputError, match=r"^g, line 2: expected the neighbours of vertex 1 \(numbered from 1 to 3\): '2 x'$"):
        parse_metis(b"3 1\n2 x\n1\n", "g")
