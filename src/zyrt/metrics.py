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
from typing import Any

import numpy as np
import numpy.typing as npt

from .limits import INT32_MAX

Labelling = Sequence[Hashable] | npt.NDArray[Any]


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
    edge_count = len(edges)
    if edge_count == 0:
        return math.nan
    inside, degree = _community_counts(edges, community, threads)
    fraction_inside = inside / edge_count
    fraction_of_ends = degree / (2 * edge_count)
    return float(np.sum(fraction_inside - fraction_of_ends**2))


def _community_counts(
    edges: npt.NDArray[np.integer[Any]], community: npt.NDArray[np.integer[Any]], threads: int
) -> tuple[npt.NDArray[np.int64], npt.NDArray[np.int64]]:
    """L_c and D_c of every community c: natively for the detector's own
    int32 ids, with numpy for any other integer arrays."""
    if edges.dtype == np.int32 and community.size and 0 <= int(community.min()) and int(community.max()) <= INT32_MAX:
        from . import _native

        return _native.community_counts(edges, community.astype(np.int32, copy=False), threads=threads)
    communities = int(community.max()) + 1
    u, v = community[edges[:, 0]], community[edges[:, 1]]
    inside = np.bincount(u[u == v], minlength=communities)
    degree = np.bincount(u, minlength=communities) + np.bincount(v, minlength=communities)
    return inside, degree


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


class _Contingency:
    """How many items each pair of groups (one of each labelling) shares,
    counted only for the pairs that share any."""

    def __init__(self, first: Labelling, second: Labelling) -> None:
        if len(first) != len(second):
            raise ValueError(f"the labellings differ in length: {len(first)} and {len(second)}")
        if len(first) == 0:
            raise ValueError("the labellings are empty")
        first_group, second_group = _groups(first), _groups(second)
        cell = first_group * (int(second_group.max()) + 1) + second_group
        self.items = len(first)
        self.cells = np.unique(cell, return_counts=True)[1]
        self.first_sizes = np.bincount(first_group)
        self.second_sizes = np.bincount(second_group)


def _groups(labelling: Labelling) -> npt.NDArray[np.int64]:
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
