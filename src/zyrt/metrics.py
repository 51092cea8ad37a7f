"""How good a partition is, and how well two partitions agree, on arrays.

These are the scores behind `Partition.modularity` and `zyrt.compare`, for
callers who hold plain arrays or lists: they match nothing by label, item i
of one labelling is item i of the other.

Modularity is Newman's, on the multigraph exactly as given: every pair of the
edge list is one edge, so a repeated pair counts as often as it appears, and a
self-loop is one edge inside its node's community that adds 2 to that node's
degree (networkx counts the same way).
"""

from __future__ import annotations

import math
from collections.abc import Hashable, Sequence
from dataclasses import dataclass
from typing import Any

import numpy as np
import numpy.typing as npt

from ._impl.limits import INT32_MAX

Labelling = Sequence[Hashable] | npt.NDArray[Any]


@dataclass(frozen=True)
class CommunityCounts:
    """What modularity and the per-community figures are made of, for
    communities numbered 0 .. len(inside) - 1: inside[c], the edges with both
    ends in c (a self-loop is one of them), degree[c], the edge ends at the
    nodes of c (a self-loop gives 2), and edge_count, the graph's edges."""

    inside: npt.NDArray[np.int64]
    degree: npt.NDArray[np.int64]
    edge_count: int

    def renumbered(self, new_number: npt.NDArray[np.integer[Any]], count: int) -> CommunityCounts:
        """The counts under new community numbers: community c becomes
        new_number[c]; numbers below count that no community takes count 0."""
        inside = np.zeros(count, dtype=np.int64)
        degree = np.zeros(count, dtype=np.int64)
        inside[new_number] = self.inside
        degree[new_number] = self.degree
        return CommunityCounts(inside, degree, self.edge_count)


def modularity(edges: npt.NDArray[np.integer[Any]], community: npt.NDArray[np.integer[Any]], threads: int = 1) -> float:
    """Newman's modularity of a partition of a multigraph.

    Q = sum over communities c of L_c / m - (D_c / 2m)^2, where m is the
    number of edges, L_c the number of edges inside c and D_c the total degree
    of its nodes. The counts are integers, so the score is the same whatever
    the number of threads.

    Parameters
    ----------
    edges : numpy.ndarray of int, shape (m, 2)
        Node ids, one edge per row.
    community : numpy.ndarray of int
        ``community[id]``: the community number (0 or more) of each node.
    threads : int, optional
        How many threads count (default 1).

    Returns
    -------
    float
        NaN when there are no edges.

    Raises
    ------
    IndexError
        A node id beyond ``community``.

    Examples
    --------
    >>> import numpy as np
    >>> edges = np.array([[0, 1], [1, 2], [2, 0], [3, 4]])
    >>> round(zyrt.metrics.modularity(edges, np.array([0, 0, 0, 1, 1])), 4)
    0.375
    """
    return modularity_of(community_counts(edges, community, threads))


def modularity_of(counts: CommunityCounts) -> float:
    """The sum of modularity_terms (NaN without edges)."""
    if counts.edge_count == 0:
        return math.nan
    return float(np.sum(modularity_terms(counts)))


def modularity_terms(counts: CommunityCounts) -> npt.NDArray[np.float64]:
    """Each community's term of modularity, L_c / m - (D_c / 2m)^2 (NaN
    without edges)."""
    if counts.edge_count == 0:
        return np.full(len(counts.inside), math.nan)
    fraction_inside = counts.inside / counts.edge_count
    fraction_of_ends = counts.degree / (2 * counts.edge_count)
    terms: npt.NDArray[np.float64] = fraction_inside - fraction_of_ends**2
    return terms


def community_counts(
    edges: npt.NDArray[np.integer[Any]], community: npt.NDArray[np.integer[Any]], threads: int = 1
) -> CommunityCounts:
    """L_c and D_c of every community c, numbered 0 .. max(community):
    natively for the detector's own int32 ids, with numpy for any other
    integer arrays."""
    communities = int(community.max()) + 1 if community.size else 0
    if edges.dtype == np.int32 and community.size and 0 <= int(community.min()) and int(community.max()) <= INT32_MAX:
        from . import _native

        inside, degree = _native.community_counts(edges, community.astype(np.int32, copy=False), threads=threads)
        return CommunityCounts(inside, degree, len(edges))
    u, v = community[edges[:, 0]], community[edges[:, 1]]
    inside = np.bincount(u[u == v], minlength=communities)
    degree = np.bincount(u, minlength=communities) + np.bincount(v, minlength=communities)
    return CommunityCounts(inside.astype(np.int64), degree.astype(np.int64), len(edges))


def adjusted_rand_index(first: Labelling, second: Labelling) -> float:
    """Hubert and Arabie's adjusted Rand index of two labellings of the same
    items.

    Counted in exact integers; 1 also when both have one group or both put
    every item alone.

    Parameters
    ----------
    first, second : sequence of hashable, or numpy.ndarray
        The group of each item, item for item.

    Returns
    -------
    float
        1 for the same partition, about 0 for chance agreement, negative for
        less.

    Raises
    ------
    ValueError
        Labellings of different lengths, or empty ones.

    Examples
    --------
    >>> zyrt.metrics.adjusted_rand_index(["x", "x", "y", "y"], [1, 1, 0, 0])
    1.0
    >>> zyrt.metrics.adjusted_rand_index([0, 0, 1, 1], [0, 1, 0, 1])
    -0.5
    """
    table = _Contingency(first, second)
    items = table.items
    together_in_both = _sum_of_squares(table.cells) - items
    only_first = _sum_of_squares(table.first_sizes) - items - together_in_both
    only_second = _sum_of_squares(table.second_sizes) - items - together_in_both
    apart_in_both = items * items - items - together_in_both - only_first - only_second
    if only_first == 0 and only_second == 0:
        return 1.0
    numerator = 2 * (together_in_both * apart_in_both - only_first * only_second)
    denominator = (together_in_both + only_second) * (only_second + apart_in_both)
    denominator += (together_in_both + only_first) * (only_first + apart_in_both)
    return numerator / denominator


def normalized_mutual_information(first: Labelling, second: Labelling) -> float:
    """Normalised mutual information of two labellings of the same items.

    The mutual information over the arithmetic mean of the two entropies (as
    scikit-learn's default).

    Parameters
    ----------
    first, second : sequence of hashable, or numpy.ndarray
        The group of each item, item for item.

    Returns
    -------
    float
        1 for the same partition, 0 for independent ones; 1 when both have
        one group.

    Raises
    ------
    ValueError
        Labellings of different lengths, or empty ones.

    Examples
    --------
    >>> zyrt.metrics.normalized_mutual_information([0, 0, 1, 1], ["b", "b", "a", "a"])
    1.0
    >>> zyrt.metrics.normalized_mutual_information([0, 0, 1, 1], [0, 1, 0, 1])
    0.0
    """
    table = _Contingency(first, second)
    first_entropy = _entropy(table.first_sizes / table.items)
    second_entropy = _entropy(table.second_sizes / table.items)
    mean_entropy = (first_entropy + second_entropy) / 2
    if mean_entropy == 0.0:
        return 1.0
    joint_entropy = _entropy(table.cells / table.items)
    mutual_information = first_entropy + second_entropy - joint_entropy
    return max(mutual_information, 0.0) / mean_entropy


def same_grouping(first: npt.NDArray[np.int64], second: npt.NDArray[np.int64], count: int) -> bool:
    """Whether two labellings of the same items, each numbering count groups
    0 .. count - 1, group the items alike: when each group of the first
    meets a single group of the second (then, with as many groups on both
    sides, the reverse holds too)."""
    counterpart = np.full(count, -1, dtype=np.int64)
    counterpart[first] = second
    return bool(np.array_equal(counterpart[first], second))


class _Contingency:
    """How many items each pair of groups (one of each labelling) shares,
    counted only for the pairs that share any."""

    def __init__(self, first: Labelling, second: Labelling) -> None:
        if len(first) != len(second):
            raise ValueError(f"the labellings differ in length: {len(first)} and {len(second)}")
        if len(first) == 0:
            raise ValueError("the labellings are empty")
        first_group, second_group = group_numbers(first), group_numbers(second)
        cell = first_group * (int(second_group.max()) + 1) + second_group
        self.items = len(first)
        self.cells = np.unique(cell, return_counts=True)[1]
        self.first_sizes = np.bincount(first_group)
        self.second_sizes = np.bincount(second_group)


def group_numbers(labelling: Labelling) -> npt.NDArray[np.int64]:
    """Group numbers 0, 1, ... for the distinct labels of a labelling."""
    if isinstance(labelling, np.ndarray) and labelling.dtype.kind in "biu":
        return np.unique(labelling, return_inverse=True)[1].reshape(-1).astype(np.int64)
    numbers: dict[Hashable, int] = {}
    return np.array([numbers.setdefault(label, len(numbers)) for label in labelling], dtype=np.int64)


def _sum_of_squares(counts: npt.NDArray[np.int64]) -> int:
    return int(np.dot(counts, counts))


def _entropy(probabilities: npt.NDArray[np.float64]) -> float:
    present = probabilities[probabilities > 0]
    return float(-np.sum(present * np.log(present)))
