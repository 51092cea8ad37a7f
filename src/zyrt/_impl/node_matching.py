"""Matching two lists of the same nodes by label, whatever order each lists
them in: the same graph given in two forms (a networkx graph, its edge list,
a file) numbers its nodes differently."""

from __future__ import annotations

from collections.abc import Iterable, Sequence
from typing import Any

import numpy as np
import numpy.typing as npt

from .labels import as_list

Nodes = npt.NDArray[Any] | Sequence[Any]


class NodesDiffer(ValueError):
    """The two lists do not hold the same nodes: node is in one of them only."""

    def __init__(self, node: object, only_in_first: bool) -> None:
        super().__init__(node, only_in_first)
        self.node = node
        self.only_in_first = only_in_first


def positions_in(nodes: Nodes, others: Nodes) -> npt.NDArray[np.intp] | None:
    """Where each of nodes is among others (others[positions[i]] is
    nodes[i]), or None when both list the same nodes in the same order.

    NodesDiffer names a node that one of them lacks: the first of nodes that
    others lacks, else the first of others that nodes lacks (the smallest of
    each, for two integer arrays).
    """
    if _integer_array(nodes) and _integer_array(others):
        return _positions_of_integers(nodes, others)  # type: ignore[arg-type]
    first, second = as_list(nodes), as_list(others)
    if first == second:
        return None
    position = {node: index for index, node in enumerate(second)}
    for node in first:
        if node not in position:
            raise NodesDiffer(node, only_in_first=True)
    if len(first) != len(position):
        in_first = set(first)
        raise NodesDiffer(next(node for node in second if node not in in_first), only_in_first=False)
    return np.array([position[node] for node in first], dtype=np.intp)


def _positions_of_integers(
    nodes: npt.NDArray[np.integer[Any]], others: npt.NDArray[np.integer[Any]]
) -> npt.NDArray[np.intp]:
    first_order = np.argsort(nodes, kind="stable")
    second_order = np.argsort(others, kind="stable")
    first_sorted, second_sorted = nodes[first_order], others[second_order]
    if first_sorted.size != second_sorted.size or not np.array_equal(first_sorted, second_sorted):
        only_first = np.setdiff1d(first_sorted, second_sorted)
        if only_first.size:
            raise NodesDiffer(only_first[0].item(), only_in_first=True)
        raise NodesDiffer(np.setdiff1d(second_sorted, first_sorted)[0].item(), only_in_first=False)
    positions = np.empty(len(nodes), dtype=np.intp)
    positions[first_order] = second_order
    return positions


def _integer_array(nodes: Nodes) -> bool:
    return isinstance(nodes, np.ndarray) and nodes.dtype.kind in "iu"


def positions_among(nodes: Nodes, others: Nodes) -> npt.NDArray[np.intp]:
    """Where each of nodes is among others, or -1 where others lacks it: for
    two versions of a graph, whose nodes may come and go. others must not
    list a node twice (ValueError names one that it does)."""
    if _integer_array(nodes) and _integer_array(others):
        return _positions_among_integers(nodes, others)  # type: ignore[arg-type]
    second = as_list(others)
    position = {node: index for index, node in enumerate(second)}
    if len(position) != len(second):
        raise ValueError(f"node {first_repeated(second)!r} is listed twice")
    return np.array([position.get(node, -1) for node in as_list(nodes)], dtype=np.intp)


def _positions_among_integers(
    nodes: npt.NDArray[np.integer[Any]], others: npt.NDArray[np.integer[Any]]
) -> npt.NDArray[np.intp]:
    order = np.argsort(others, kind="stable")
    ordered = others[order]
    repeated = np.flatnonzero(ordered[1:] == ordered[:-1])
    if repeated.size:
        raise ValueError(f"node {ordered[repeated[0]].item()!r} is listed twice")
    if ordered.size == 0:
        return np.full(len(nodes), -1, dtype=np.intp)
    place = np.minimum(np.searchsorted(ordered, nodes), ordered.size - 1)
    found = ordered[place] == nodes
    return np.where(found, order[place], -1).astype(np.intp)


def first_repeated(items: Iterable[Any]) -> Any:
    """The first item equal to an earlier one, or None."""
    seen: set[Any] = set()
    for item in items:
        if item in seen:
            return item
        seen.add(item)
    return None
