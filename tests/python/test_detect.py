"""zyrt.detect(): every kind of graph gives what the native module gives for
the same node ids and edge order, in the caller's labels."""

import math
import subprocess
import sys

import _zyrt_core
import igraph
import networkx as nx
import numpy as np
import pytest
import scipy.sparse

import zyrt

# Two dense groups with a bridge, a repeated pair and a self-loop, so that
# multigraph edges reach the detector.
EDGES = [
    ("a", "b"), ("a", "c"), ("b", "c"), ("c", "d"), ("b", "d"),
    ("e", "f"), ("e", "g"), ("f", "g"), ("g", "h"), ("f", "h"),
    ("d", "e"), ("a", "b"), ("h", "h"),
]  # fmt: skip


def expected_partition(labels, id_edges, max_iter=50):
    """What the native module says for these ids, put back into labels."""
    result = _zyrt_core.ZYRT_Core(len(labels), id_edges).fit_predict(max_iter)
    return [(labels[node], community) for node, community in result.items()]


def first_appearance_ids(edges):
    labels = list(dict.fromkeys(label for edge in edges for label in edge))
    ids = {label: position for position, label in enumerate(labels)}
    return labels, [(ids[u], ids[v]) for u, v in edges]


def check(partition, expected):
    """Same membership in the same order; communities, sizes agree with it."""
    assert list(partition.membership.items()) == expected
    communities = {}
    for label, community in expected:
        communities.setdefault(community, set()).add(label)
    assert partition.communities == [communities[c] for c in range(len(communities))]
    assert partition.sizes == [len(communities[c]) for c in range(len(communities))]


@pytest.mark.parametrize(
    "make",
    [
        pytest.param(lambda: EDGES, id="list of tuples"),
        pytest.param(lambda: [list(edge) for edge in EDGES], id="list of lists"),
        pytest.param(lambda: (edge for edge in EDGES), id="generator"),
        pytest.param(lambda: zip(*zip(*EDGES)), id="zip"),
        pytest.param(lambda: np.array(EDGES), id="array of strings"),
    ],
)
def test_pairs_of_labels(make):
    labels, id_edges = first_appearance_ids(EDGES)
    check(zyrt.detect(make()), expected_partition(labels, id_edges))


@pytest.mark.parametrize("dtype", [np.int32, np.int64, np.uint64, np.int8])
def test_integer_arrays(dtype):
    edges = [(10, 3), (3, 7), (7, 10), (20, 21), (21, 22), (22, 20), (7, 20), (3, 10), (5, 5)]
    labels, id_edges = first_appearance_ids(edges)
    partition = zyrt.detect(np.array(edges, dtype=dtype))
    check(partition, expected_partition(labels, id_edges))
    assert all(type(label) is int for label in partition.membership)


def test_integer_labels_far_apart():
    """Labels too spread out for a lookup table take the sorting path."""
    edges = [(10**15, -(10**15)), (-(10**15), 7), (7, 10**15), (8, 7)]
    labels, id_edges = first_appearance_ids(edges)
    check(zyrt.detect(np.array(edges)), expected_partition(labels, id_edges))


def test_networkx_graphs_keep_node_order_and_isolated_nodes():
    graph = nx.Graph()
    graph.add_nodes_from(["lonely", "h", "a"])
    graph.add_edges_from(EDGES)
    labels = list(graph)
    ids = {label: position for position, label in enumerate(labels)}
    id_edges = [(ids[u], ids[v]) for u, v in graph.edges()]
    partition = zyrt.detect(graph, max_iter=5)
    check(partition, expected_partition(labels, id_edges, 5))
    assert "lonely" in partition.membership


def test_networkx_multigraph_counts_every_edge():
    graph = nx.MultiGraph(EDGES)
    labels = list(graph)
    ids = {label: position for position, label in enumerate(labels)}
    id_edges = [(ids[u], ids[v]) for u, v in graph.edges()]
    assert len(id_edges) == len(EDGES)
    check(zyrt.detect(graph), expected_partition(labels, id_edges))


def test_igraph_graphs_with_and_without_names():
    labels, id_edges = first_appearance_ids(EDGES)
    named = igraph.Graph(n=len(labels) + 1, edges=id_edges)
    named.vs["name"] = labels + ["lonely"]
    check(zyrt.detect(named), expected_partition(labels + ["lonely"], id_edges))
    unnamed = igraph.Graph(n=len(labels), edges=id_edges)
    check(zyrt.detect(unnamed), expected_partition(list(range(len(labels))), id_edges))


@pytest.mark.parametrize("kind", ["csr_array", "coo_matrix", "lil_array"])
def test_scipy_adjacency_matrix(kind):
    """Each non-zero entry on or above the diagonal is one edge, row by row;
    the values (weights) are not used."""
    n = 9
    dense = np.zeros((n, n))
    for u, v in [(0, 1), (0, 2), (1, 2), (2, 3), (4, 5), (4, 6), (5, 6), (6, 7), (3, 4), (8, 8)]:
        dense[u, v] = dense[v, u] = 2.5
    matrix = getattr(scipy.sparse, kind)(dense)
    id_edges = [(u, v) for u in range(n) for v in range(u, n) if dense[u, v]]
    check(zyrt.detect(matrix), expected_partition(list(range(n)), id_edges))


def test_modularity_is_newmans_on_the_multigraph():
    partition = zyrt.detect(EDGES)
    expected = nx.community.modularity(nx.MultiGraph(EDGES), partition.communities)
    assert partition.modularity == pytest.approx(expected, abs=1e-12)
    assert math.isnan(zyrt.detect(nx.empty_graph(3)).modularity)


def test_karate_club_data():
    club = zyrt.karate_club()
    assert len(club.edges) == 78
    assert len({member for edge in club.edges for member in edge}) == 34
    assert set(club.factions) == set(range(1, 35))
    assert club.factions[1] == "Mr. Hi" and club.factions[34] == "Officer"
    assert sorted(club.factions.values()).count("Mr. Hi") == 17
    assert len(zyrt.detect(club.edges).membership) == 34


@pytest.mark.parametrize(
    ("graph", "error", "message"),
    [
        (nx.DiGraph([(1, 2)]), ValueError, "directed"),
        (igraph.Graph(n=2, edges=[(0, 1)], directed=True), ValueError, "directed"),
        (scipy.sparse.csr_array(np.array([[0, 1], [0, 0]])), ValueError, "not symmetric"),
        (scipy.sparse.csr_array(np.ones((2, 3))), ValueError, "square"),
        (np.zeros((3, 3)), ValueError, r"shape \(m, 2\)"),
        ([(1, 2), (3, 4, 5)], ValueError, "edge 1 is not a pair"),
        (["ab", "cd"], ValueError, "edge 0 is not a pair"),
        ([{1, 2}], ValueError, "edge 0 is not a pair"),
        ([([1], 2)], TypeError, "unhashable"),
        ({1: 2}, TypeError, "not dict"),
        ("a b", TypeError, "not str"),
        (42, TypeError, "not int"),
    ],
)
def test_what_cannot_be_a_graph(graph, error, message):
    with pytest.raises(error, match=message):
        zyrt.detect(graph)


def test_igraph_names_must_be_unique():
    graph = igraph.Graph(n=2, edges=[(0, 1)])
    graph.vs["name"] = ["x", "x"]
    with pytest.raises(ValueError, match="not unique"):
        zyrt.detect(graph)


def test_max_iter_is_passed_on_and_checked():
    labels, id_edges = first_appearance_ids(EDGES)
    check(zyrt.detect(EDGES, max_iter=0), expected_partition(labels, id_edges, 0))
    check(zyrt.detect(EDGES, max_iter=-3), expected_partition(labels, id_edges, -3))
    with pytest.raises(TypeError):
        zyrt.detect(EDGES, max_iter=2.0)
    with pytest.raises(ValueError, match="max_iter"):
        zyrt.detect(EDGES, max_iter=2**31)


def test_optional_libraries_are_imported_only_when_used():
    code = (
        "import sys, zyrt\n"
        "zyrt.detect([(1, 2), (2, 3)])\n"
        "heavy = {'networkx', 'igraph', 'scipy', 'matplotlib'} & set(sys.modules)\n"
        "print(sorted(heavy))\n"
    )
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, check=True)
    assert result.stdout == b"[]\n"
