"""Partitions in other forms: zyrt.modularity() of any partition, compare()
with membership lists, equality of Partitions, and the conversions to
networkit and to a notebook's HTML."""

import re

import igraph
import networkit as nk
import networkx as nx
import numpy as np
import pytest

import zyrt

EDGES = [
    ("a", "b"), ("a", "c"), ("b", "c"), ("c", "d"), ("b", "d"),
    ("e", "f"), ("e", "g"), ("f", "g"), ("g", "h"), ("f", "h"),
    ("d", "e"), ("a", "b"), ("h", "h"),
]  # fmt: skip


def _karate_graphs():
    """networkx's karate club (without its weights), nodes 0 .. 33 in order,
    and the same graph in igraph."""
    graph = nx.Graph()
    graph.add_nodes_from(range(34))
    graph.add_edges_from(nx.karate_club_graph().edges)
    return graph, igraph.Graph(n=34, edges=list(graph.edges))


def test_modularity_of_partitions_in_every_form():
    """Node sets, mappings and igraph's clustering name their nodes, so any
    form of the graph goes; a membership list follows the graph's node order."""
    graph, ig_graph = _karate_graphs()
    groups = nx.community.louvain_communities(graph, seed=3)
    expected = nx.community.modularity(graph, groups)
    membership = [next(i for i, group in enumerate(groups) if node in group) for node in graph]
    by_node = dict(zip(graph, membership, strict=True))
    clustering = igraph.VertexClustering(ig_graph, membership)
    assert clustering.modularity == pytest.approx(expected, abs=1e-12)
    for communities in (groups, by_node, clustering):
        for form in (graph, ig_graph, list(graph.edges), np.array(graph.edges)):
            assert zyrt.modularity(form, communities) == pytest.approx(expected, abs=1e-12)
    for communities in (membership, np.array(membership)):
        for form in (graph, ig_graph):
            assert zyrt.modularity(form, communities) == pytest.approx(expected, abs=1e-12)


def test_modularity_of_zyrt_s_partition_is_its_own():
    partition = zyrt.detect(EDGES)
    assert zyrt.modularity(EDGES, partition) == partition.modularity
    assert zyrt.modularity(nx.MultiGraph(EDGES), partition.communities) == partition.modularity
    assert zyrt.modularity(EDGES, partition.relabel_like({"h": 9})) == partition.modularity


@pytest.mark.parametrize(
    ("communities", "error", "message"),
    [
        ([{"a", "b", "c", "d"}, {"e", "f", "g"}], ValueError, "'h' is not in the communities"),
        ([{"a", "b", "c", "d"}, {"e", "f", "g", "h", "x"}], ValueError, "'x' is not in the graph"),
        ([0, 0, 1], ValueError, "the membership list has 3 entries for the 8 nodes"),
        ([{"a"}, 1], TypeError, "community 1 is not a collection of nodes"),
    ],
)
def test_modularity_needs_a_partition_of_the_graph_s_nodes(communities, error, message):
    with pytest.raises(error, match=message):
        zyrt.modularity(EDGES, communities)


def test_compare_takes_membership_lists_with_the_graph_or_its_nodes():
    graph, ig_graph = _karate_graphs()
    partition = zyrt.detect(graph)
    membership = ig_graph.community_label_propagation().membership
    by_node = dict(zip(graph, membership, strict=True))
    expected = zyrt.compare(partition, by_node)
    assert zyrt.compare(partition, membership, graph=graph) == expected
    assert zyrt.compare(membership, partition, nodes=list(graph)) == pytest.approx(expected, abs=1e-12)
    assert zyrt.compare(membership, membership, graph=ig_graph) == 1.0
    assert zyrt.compare(partition.labels, partition, nodes=partition.nodes) == 1.0
    with pytest.raises(ValueError, match=r"pass the graph \(graph=...\) or its nodes \(nodes=...\)"):
        zyrt.compare(partition, membership)
    with pytest.raises(TypeError, match="the graph or its nodes, not both"):
        zyrt.compare(partition, membership, graph=graph, nodes=list(graph))


def test_equal_partitions_group_the_same_nodes_alike():
    """Equality ignores the numbers, the order of the nodes and the graph;
    equal partitions hash alike."""
    graph = nx.MultiGraph()
    graph.add_nodes_from("hgfedcba")
    graph.add_edges_from(EDGES)
    partition = zyrt.detect(EDGES)
    same = [
        zyrt.detect(graph),  # another node order
        zyrt.detect(list(reversed(EDGES))),  # other numbers
        partition.relabel_like({"h": 0}),
        zyrt.detect(EDGES + [("a", "c")]),  # another graph, the same grouping
    ]
    assert same[0].nodes != partition.nodes
    assert same[1].membership != partition.membership and same[2].membership != partition.membership
    for other in same:
        assert other == partition and partition == other and hash(other) == hash(partition)
    assert len({partition, *same}) == 1

    different = [
        zyrt.detect(EDGES, max_iter=0),  # a different grouping
        zyrt.detect(EDGES + [("h", "x")]),  # one more node
        zyrt.detect([("a", "b")]),
    ]
    assert partition.sizes != different[0].sizes
    for other in different:
        assert other != partition and partition != other  # __ne__ from __eq__, both ways
    assert partition != partition.communities and partition != partition.membership  # not a Partition
    assert zyrt.detect([]) == zyrt.detect([])


def test_equality_where_groups_cross_and_nodes_are_integers():
    """Same community sizes but crossed groups, integer labels matched by
    value whatever their order."""
    first = zyrt.detect([(1, 2), (3, 4)])
    crossed = zyrt.detect([(1, 3), (2, 4)])
    assert first.sizes == crossed.sizes and first != crossed
    assert zyrt.detect(np.array([[4, 3], [2, 1]])) == first


def test_to_networkit_with_and_without_a_graph():
    graph = nk.Graph(6)
    for u, v in [(0, 1), (1, 2), (2, 0), (3, 4), (4, 5), (5, 3), (2, 3)]:
        graph.addEdge(u, v)
    partition = zyrt.detect(graph)
    converted = partition.to_networkit(graph)
    assert isinstance(converted, nk.structures.Partition)
    assert converted.getVector() == partition.labels.tolist()
    quality = nk.community.Modularity().getQuality(converted, graph)
    assert quality == pytest.approx(partition.modularity, abs=1e-12)

    graph.removeNode(1)
    partition = zyrt.detect(graph)
    converted = partition.to_networkit(graph)
    assert converted.numberOfElements() == 6 and not converted.contains(1)
    assert [converted.subsetOf(node) for node in graph.iterNodes()] == partition.labels.tolist()
    assert partition.to_networkit().getVector() == partition.labels.tolist()  # by position: nodes[i]

    text = zyrt.detect(EDGES)
    with pytest.raises(ValueError, match="the networkit graph does not have the partition's nodes"):
        text.to_networkit(nk.Graph(8))


def test_html_table_for_notebooks():
    edges = [(f"<n{i}>", f"<n{i + 1}>") for i in range(0, 60, 2)]  # 30 pairs: 30 communities of 2
    edges.append(("<n0>", "& x"))
    partition = zyrt.detect(edges)
    html = partition._repr_html_()
    rows = re.findall(r"<tr><td>(\d+)</td><td>(\d+)</td>", html)
    assert len(rows) == 10 and rows[0][1] == "3"  # the largest first
    assert "<caption>61 nodes in 30 communities, modularity" in html and "; the largest 10</caption>" in html
    assert "&#x27;&lt;n0&gt;&#x27;" in html and "&#x27;&amp; x&#x27;" in html
    assert "<n" not in re.sub(r"</?(table|caption|thead|tbody|tr|th|td)>", "", html)
    big = zyrt.detect([(0, i) for i in range(1, 9)])
    assert ", … (4 more)</td>" in big._repr_html_()
