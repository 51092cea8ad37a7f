"""Modularity, adjusted Rand index and normalised mutual information against
cases small enough to work out by hand, and compare(), which applies the
latter two to partitions whose nodes it matches by label."""

import math

import networkx as nx
import numpy as np
import pytest

import zyrt
from zyrt import _native
from zyrt.metrics import adjusted_rand_index, modularity, normalized_mutual_information


@pytest.mark.parametrize(
    ("first", "second", "ari", "nmi"),
    [
        # the same partition under other names
        ([0, 0, 1, 1], ["x", "x", "y", "y"], 1.0, 1.0),
        # the second splits one group of the first: pairs give 4/7; mutual
        # information ln 2 over the mean of ln 2 and 1.5 ln 2 gives 0.8
        ([0, 0, 1, 1], [0, 0, 1, 2], 4 / 7, 0.8),
        # crossed: each group of one meets both of the other
        ([0, 0, 1, 1], [0, 1, 0, 1], -0.5, 0.0),
        # one group against two: no shared information
        ([0, 0, 1, 1], [5, 5, 5, 5], 0.0, 0.0),
        # both trivial: full agreement by convention
        ([3, 3, 3], [1, 1, 1], 1.0, 1.0),
        ([0, 1, 2], [7, 8, 9], 1.0, 1.0),
    ],
)
def test_agreement_by_hand(first, second, ari, nmi):
    assert adjusted_rand_index(first, second) == pytest.approx(ari, abs=1e-12)
    assert normalized_mutual_information(first, second) == pytest.approx(nmi, abs=1e-12)
    assert adjusted_rand_index(second, first) == pytest.approx(ari, abs=1e-12)
    assert normalized_mutual_information(np.array(second), np.array(first)) == pytest.approx(nmi, abs=1e-12)


def test_agreement_needs_two_labellings_of_the_same_items():
    with pytest.raises(ValueError, match="differ in length"):
        adjusted_rand_index([0, 1], [0])
    with pytest.raises(ValueError, match="empty"):
        normalized_mutual_information([], [])


@pytest.mark.parametrize(
    ("edges", "community"),
    [
        # two triangles and a bridge: 2 * (3/7 - (7/14)^2) = 5/14
        ([(0, 1), (1, 2), (0, 2), (3, 4), (4, 5), (3, 5), (2, 3)], [0, 0, 0, 1, 1, 1]),
        # a repeated pair and a self-loop count as edges of the multigraph
        ([(0, 1), (1, 2), (0, 2), (3, 4), (4, 5), (3, 5), (2, 3), (0, 1), (5, 5)], [0, 0, 0, 1, 1, 1]),
        # everything in one community
        ([(0, 1), (1, 2)], [0, 0, 0]),
    ],
)
def test_modularity_counts_as_networkx_does(edges, community):
    groups = [{node for node, c in enumerate(community) if c == number} for number in set(community)]
    expected = nx.community.modularity(nx.MultiGraph(edges), groups)
    assert modularity(np.array(edges), np.array(community)) == pytest.approx(expected, abs=1e-15)


def test_modularity_by_hand_and_without_edges():
    edges = np.array([(0, 1), (1, 2), (0, 2), (3, 4), (4, 5), (3, 5), (2, 3)])
    assert modularity(edges, np.array([0, 0, 0, 1, 1, 1])) == pytest.approx(5 / 14, abs=1e-15)
    assert modularity(edges, np.zeros(6, dtype=np.int64)) == pytest.approx(0.0, abs=1e-15)
    assert math.isnan(modularity(np.empty((0, 2), np.int32), np.array([0, 1])))


# compare(): the same measures, with the nodes of two partitions matched by label.

NODES = ["p", "q", "r", "s"]


@pytest.mark.parametrize(
    ("first", "second", "ari", "nmi"),
    [([0, 0, 1, 1], [0, 0, 1, 2], 4 / 7, 0.8), ([0, 0, 1, 1], [0, 1, 0, 1], -0.5, 0.0)],
)
def test_compare_matches_nodes_by_label_in_any_form(first, second, ari, nmi):
    by_node = dict(zip(NODES, first, strict=True))
    shuffled = dict(reversed(list(zip(NODES, second, strict=True))))
    as_sets = [{node for node, group in shuffled.items() if group == g} for g in sorted(set(second), reverse=True)]
    for other in (shuffled, as_sets):
        assert zyrt.compare(by_node, other, method="ari") == pytest.approx(ari, abs=1e-12)
        assert zyrt.compare(other, by_node) == pytest.approx(nmi, abs=1e-12)


@pytest.mark.filterwarnings("ignore::zyrt.WeightsIgnoredWarning")  # the graph's weights
def test_compare_two_results_for_one_graph_given_in_two_forms():
    """The networkx graph and its edge list number the nodes differently, so
    their membership values come in different orders."""
    graph = nx.karate_club_graph()
    from_graph, from_edges = zyrt.detect(graph), zyrt.detect(list(graph.edges))
    assert list(from_graph.membership) != list(from_edges.membership)
    by_position = normalized_mutual_information(
        list(from_graph.membership.values()), list(from_edges.membership.values())
    )
    assert by_position < 0.5
    assert zyrt.compare(from_graph, from_edges) == 1.0
    assert zyrt.compare(from_graph, from_edges, method="ari") == 1.0
    assert zyrt.compare(from_graph, zyrt.detect(graph.edges)) == 1.0


def test_compare_integer_nodes_by_arrays_and_by_dicts_alike():
    edges = [(10, 3), (3, 7), (7, 10), (20, 21), (21, 22), (22, 20), (7, 20), (30, 31), (31, 3)]
    first, second = zyrt.detect(edges), zyrt.detect(list(reversed(edges)), max_iter=0)
    expected = adjusted_rand_index(
        [first.membership[node] for node in sorted(first.membership)],
        [second.membership[node] for node in sorted(first.membership)],
    )
    assert zyrt.compare(first, second, "ari") == pytest.approx(expected, abs=1e-12)
    assert zyrt.compare(first, second.membership, "ari") == pytest.approx(expected, abs=1e-12)
    assert zyrt.compare(first.communities, second, "ari") == pytest.approx(expected, abs=1e-12)


@pytest.mark.parametrize(
    ("first", "second", "error", "message"),
    [
        ({"a": 0, "b": 1}, {"a": 0, "c": 1}, ValueError, "'b' is only in the first"),
        ({"a": 0}, {"a": 0, "c": 1}, ValueError, "'c' is only in the second"),
        (zyrt.detect([(1, 2)]), zyrt.detect([(1, 3)]), ValueError, "2 is only in the first"),
        (zyrt.detect([(1, 2)]), zyrt.detect([(1, 2), (3, 3)]), ValueError, "3 is only in the second"),
        ([{"a", "b"}, {"b"}], {"a": 0, "b": 1}, ValueError, "'b' is in more than one community"),
        ([{"a"}, "b"], {"a": 0, "b": 1}, TypeError, "community 1 is not a collection"),
        ("ab", {"a": 0}, TypeError, "expected a Partition"),
        ({}, [], ValueError, "no nodes"),
    ],
)
def test_compare_refuses_partitions_of_different_nodes(first, second, error, message):
    with pytest.raises(error, match=message):
        zyrt.compare(first, second)


def test_compare_names_its_methods():
    with pytest.raises(ValueError, match="'nmi' or 'ari', not 'rand'"):
        zyrt.compare({"a": 0}, {"a": 0}, method="rand")


def test_native_counts_give_numpys_modularity_on_any_thread_count():
    """The detector's int32 ids are counted natively, other arrays by numpy:
    the same integer counts, so the very same double."""
    rng = np.random.default_rng(7)
    for nodes, edges, communities in [(5, 12, 2), (300, 4000, 40), (2000, 3_000_000, 300)]:
        ends = rng.integers(0, nodes, (edges, 2)).astype(np.int32)
        ends[::9, 1] = ends[::9, 0]  # self-loops
        community = rng.integers(0, communities, nodes).astype(np.int32)
        expected = modularity(ends.astype(np.int64), community.astype(np.int64))
        for threads in (1, 2, 3, 8):
            assert modularity(ends, community, threads) == expected


@pytest.mark.parametrize(
    ("edges", "community", "message"),
    [
        (np.array([[0, 3]], np.int32), np.array([0, 1, 0], np.int32), "edge 0 names a node without a community"),
        (np.array([[0, -1]], np.int32), np.array([0, 1], np.int32), "edge 0 names a node without a community"),
        (np.array([[0, 1]], np.int32), np.array([0, -1], np.int32), "must not be negative"),
        (np.array([0, 1], np.int32), np.array([0, 1], np.int32), r"\(m, 2\)"),
    ],
)
def test_native_counts_refuse_ids_they_cannot_count(edges, community, message):
    with pytest.raises(ValueError, match=message):
        _native.community_counts(edges, community)


def test_counts_from_the_model_are_the_edge_lists_counts():
    """The model's lists hold every edge end (a repeated pair, a self-loop's
    two ends): counted from them, the very integers of the edge list."""
    rng = np.random.default_rng(5)
    for nodes, edges, communities in [(1, 3, 1), (6, 20, 3), (300, 4000, 40)]:
        ends = rng.integers(0, nodes, (edges, 2)).astype(np.int32)
        ends[::7, 1] = ends[::7, 0]  # self-loops
        ends[1::5] = ends[::5][: len(ends[1::5])]  # repeated pairs
        model = _native.Model(nodes + 2, ends)  # two isolated nodes
        detected = model.detect(50)[1]
        for community in (detected, rng.integers(0, communities, nodes + 2).astype(np.int32)):
            expected = _native.community_counts(ends, community)
            for threads in (1, 3):
                inside, degree = model.community_counts(community, threads=threads)
                assert inside.tolist() == expected[0].tolist()
                assert degree.tolist() == expected[1].tolist()


@pytest.mark.parametrize(
    ("community", "error", "message"),
    [
        (np.array([0, 1], np.int32), ValueError, "1-D array of 3 community numbers"),
        (np.zeros((3, 1), np.int32), ValueError, "1-D array of 3 community numbers"),
        (np.array([0, -1, 0], np.int32), ValueError, "must not be negative"),
        (np.zeros(3, np.int64), TypeError, "int32, not int64"),
    ],
)
def test_counts_from_the_model_refuse_communities_that_do_not_fit(community, error, message):
    with pytest.raises(error, match=message):
        _native.Model(3, np.array([[0, 1], [1, 2]], np.int32)).community_counts(community)


def test_native_counts_refuse_a_wider_dtype_as_every_binding_does():
    # The wrong dtype is a TypeError in every binding, the wrong shape a ValueError.
    with pytest.raises(TypeError, match=r"\(m, 2\).*int32, not int64"):
        _native.community_counts(np.array([[0, 1]], np.int64), np.array([0, 1], np.int32))
