"""Dense node ids for arbitrary node labels, in order of first appearance.

The detector numbers nodes 0 .. n-1. Labels are read endpoint by endpoint,
u1, v1, u2, v2, ..., and each new label gets the next id, so the same edge list
always gives the same ids whatever the labels' values or types.
"""

from __future__ import annotations

from collections.abc import Hashable, Iterable, Sequence
from dataclasses import dataclass
from typing import Any

import numpy as np
import numpy.typing as npt

# The detector takes node ids and edge counts as signed 32-bit integers.
MAX_NODES = 2**31 - 1
MAX_EDGES = 2**31 - 1

# A lookup table indexed by label value is much faster than sorting, and is used
# while it stays within a few times the size of the endpoint array itself.
_TABLE_SLACK = 4
_TABLE_MIN = 1 << 20


@dataclass(frozen=True)
class IndexedEdges:
    """Edges as pairs of dense node ids, and the label behind each id."""

    edges: npt.NDArray[np.int32]  # shape (m, 2)
    labels: npt.NDArray[Any] | list[Any]  # labels[id]

    @property
    def node_count(self) -> int:
        return len(self.labels)

    def label_list(self) -> list[Any]:
        """The labels as Python objects (ints rather than numpy integers)."""
        if isinstance(self.labels, np.ndarray):
            labels: list[Any] = self.labels.tolist()
            return labels
        return self.labels


def index_integer_labels(pairs: npt.NDArray[np.integer[Any]]) -> IndexedEdges:
    """Maps the integer labels of an (m, 2) array to dense ids."""
    _check_edge_count(len(pairs))
    flat = np.ascontiguousarray(pairs, dtype=np.int64).reshape(-1)
    if flat.size == 0:
        return IndexedEdges(np.empty((0, 2), np.int32), np.empty(0, np.int64))
    low, high = int(flat.min()), int(flat.max())
    if high - low < max(_TABLE_SLACK * flat.size, _TABLE_MIN):
        ids, labels = _first_appearance_by_table(flat - low)
        labels += low
    else:
        ids, labels = _first_appearance_by_sorting(flat)
    _check_node_count(labels.size)
    return IndexedEdges(ids.astype(np.int32).reshape(-1, 2), labels)


def index_hashable_labels(pairs: Iterable[tuple[Hashable, Hashable]]) -> IndexedEdges:
    """Maps the labels of pairs of any hashable values to dense ids."""
    ids: dict[Hashable, int] = {}
    flat: list[int] = []
    for position, pair in enumerate(pairs):
        if not _is_pair(pair):
            raise ValueError(f"edge {position} is not a pair of node labels: {pair!r}")
        u, v = pair
        flat.append(ids.setdefault(u, len(ids)))
        flat.append(ids.setdefault(v, len(ids)))
    _check_edge_count(len(flat) // 2)
    _check_node_count(len(ids))
    edges = np.array(flat, dtype=np.int32).reshape(-1, 2)
    return IndexedEdges(edges, list(ids))


def _is_pair(item: object) -> bool:
    # Strings and sets unpack too, but as characters or in hash order: never a
    # sensible edge.
    if type(item) is tuple or type(item) is list:
        return len(item) == 2
    if isinstance(item, (str, bytes, bytearray)):
        return False
    return isinstance(item, (Sequence, np.ndarray)) and len(item) == 2


def _first_appearance_by_table(
    values: npt.NDArray[np.int64],
) -> tuple[npt.NDArray[np.int64], npt.NDArray[np.int64]]:
    """values are non-negative and small enough to index a table."""
    positions = np.arange(values.size, dtype=np.int64)
    first_seen = np.full(int(values.max()) + 1, values.size, dtype=np.int64)
    np.minimum.at(first_seen, values, positions)
    present = np.flatnonzero(first_seen < values.size)
    labels = present[np.argsort(first_seen[present], kind="stable")]
    id_of_value = np.empty(first_seen.size, dtype=np.int64)
    id_of_value[labels] = np.arange(labels.size, dtype=np.int64)
    return id_of_value[values], labels


def _first_appearance_by_sorting(
    values: npt.NDArray[np.int64],
) -> tuple[npt.NDArray[np.int64], npt.NDArray[np.int64]]:
    distinct, first_index, inverse = np.unique(values, return_index=True, return_inverse=True)
    order = np.argsort(first_index, kind="stable")
    id_of_distinct = np.empty(distinct.size, dtype=np.int64)
    id_of_distinct[order] = np.arange(distinct.size, dtype=np.int64)
    return id_of_distinct[inverse.reshape(-1)], distinct[order]


def _check_node_count(count: int) -> None:
    if count > MAX_NODES:
        raise ValueError(f"{count} distinct nodes is more than the detector's limit of {MAX_NODES}")


def _check_edge_count(count: int) -> None:
    if count > MAX_EDGES:
        raise ValueError(f"{count} edges is more than the detector's limit of {MAX_EDGES}")
