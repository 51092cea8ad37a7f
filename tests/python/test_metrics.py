"""Modularity, adjusted Rand index and normalised mutual information against
cases small enough to work out by hand."""

import math

import networkx as nx
import numpy as np
import pytest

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
