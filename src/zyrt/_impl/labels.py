"""Dense node ids for arbitrary node labels, in order of first appearance.

The detector numbers nodes 0 .. n-1. Labels are read endpoint by endpoint,
u1, v1, u2, v2, ..., and each new label gets the next id, so the same edge list
always gives the same ids whatever the labels' values or types.

Integer labels are numbered natively, without a Python object per edge; only
other labels take a Python loop over the edges.
"""

from __future__ import annotations

import array
import sys
from collections.abc import Hashable, Iterable, Sequence
from dataclasses import dataclass
from decimal import Decimal
from itertools import chain
from operator import itemgetter
from typing import Any

import numpy as np
import numpy.typing as npt

from .limits import INT64_MAX, INT64_MIN, MAX_NODES, check_edge_count, check_node_count

# Types whose values include a "not a number" that equals nothing, itself included.
# Resolutions that Python's datetime and timedelta cannot hold.
_FINER_THAN_PYTHON_TIMES = frozenset({"ns", "ps", "fs", "as"})
_NAN_TYPES = (float, complex, np.floating, np.complexfloating, np.datetime64, np.timedelta64, Decimal)


@dataclass(frozen=True)
class IndexedEdges:
    """Edges as pairs of dense node ids, and the node behind each id (its
    label: what the caller named it)."""

    edges: npt.NDArray[np.int32]  # shape (m, 2)
    nodes: npt.NDArray[Any] | list[Any]  # nodes[id]

    @property
    def node_count(self) -> int:
        return len(self.nodes)

    def label_list(self) -> list[Any]:
        """The nodes' labels as Python objects (ints rather than numpy integers)."""
        return as_list(self.nodes)


def as_list(values: npt.NDArray[Any] | Sequence[Any]) -> list[Any]:
    """values as a list of Python objects: an array's items as Python
    scalars, a list as it is."""
    if isinstance(values, np.ndarray):
        items: list[Any] = values.tolist()
        return items
    return values if isinstance(values, list) else list(values)


@dataclass(frozen=True)
class IndexedItems:
    """Edges read from items that may hold more than the two endpoints."""

    indexed: IndexedEdges
    longer_items: bool  # some items were triples, whose third values are ignored


def index_integer_labels(pairs: npt.NDArray[np.integer[Any]]) -> IndexedEdges:
    """Maps the integer labels of an (m, 2) array to dense ids, natively."""
    from .. import _native

    check_edge_count(len(pairs))
    # int32 labels are numbered as they are: a copy in int64 would take twice
    # the memory of the caller's array, next to it.
    flat: npt.NDArray[np.int32] | npt.NDArray[np.int64]
    if pairs.dtype == np.int32:
        flat = np.ascontiguousarray(pairs, dtype=np.int32).reshape(-1, 2)
    else:
        flat = np.ascontiguousarray(pairs, dtype=np.int64).reshape(-1, 2)
    try:
        ids, labels = _native.first_appearance_ids(flat, max_nodes=MAX_NODES)
    except _native.ReadError as error:  # too many distinct labels
        raise ValueError(error.text) from None
    return IndexedEdges(ids, labels)


def index_label_array(pairs: npt.NDArray[Any]) -> IndexedEdges:
    """Maps the labels of an (m, 2) array of any dtype to dense ids.

    Integers, and floats that are all whole numbers (as np.loadtxt gives),
    become integer labels; NaN, None and the like are refused as missing.
    """
    kind = pairs.dtype.kind
    if kind == "i" or (kind == "u" and (pairs.size == 0 or int(pairs.max()) <= INT64_MAX)):
        return index_integer_labels(pairs)
    if kind == "f":
        missing = np.isnan(pairs)
        if missing.any():
            edge = int(np.flatnonzero(missing.any(axis=1))[0])
            raise ValueError(_missing_message(edge, pairs[edge].tolist()))
        if _whole_numbers_of_int64(pairs):
            return index_integer_labels(pairs.astype(np.int64))
    if kind in "mM":
        missing = np.isnat(pairs)
        if missing.any():
            edge = int(np.flatnonzero(missing.any(axis=1))[0])
            raise ValueError(_missing_message(edge, pairs[edge].tolist()))
        if np.datetime_data(pairs.dtype)[0] in _FINER_THAN_PYTHON_TIMES:
            # tolist() would give these as integers: keep numpy's own values.
            return index_items(list(map(tuple, pairs))).indexed
    # Python ints in an object array still take the array path.
    return index_items(pairs.tolist()).indexed


def index_items(items: Iterable[Any]) -> IndexedItems:
    """Maps the labels of edges given as pairs, or as (u, v, weight) triples
    whose third items are ignored, to dense ids.

    Integer labels are numbered with array operations, as the same pairs in an
    array would be; others by a dict. Items that are not a list or tuple
    already are read into a list first.
    """
    edges = items if isinstance(items, (list, tuple)) else list(items)
    # Tuples and lists are checked by their lengths alone, without a loop.
    sizes = set(map(len, edges)) if set(map(type, edges)) <= {tuple, list} else _checked_sizes(edges)
    if not sizes <= {2, 3}:
        _checked_sizes(edges)  # names the first item that is no edge
    longer = 3 in sizes
    pairs = list(map(itemgetter(0, 1), edges)) if longer else edges
    try:
        # array("q") takes only integers (int, numpy integers, bool): a float,
        # a string or an int beyond 64 bits stops it at once.
        ends = array.array("q", chain.from_iterable(pairs))
    except (TypeError, OverflowError):
        return IndexedItems(_number_by_dict(pairs), longer)
    flat = np.frombuffer(ends, dtype=np.int64) if ends else np.empty(0, np.int64)
    return IndexedItems(index_integer_labels(flat.reshape(-1, 2)), longer)


def _checked_sizes(edges: Sequence[Any]) -> set[int]:
    sizes = set()
    for position, item in enumerate(edges):
        size = _edge_size(item)
        if size not in (2, 3):
            raise ValueError(_not_an_edge_message(position, item, edges))
        sizes.add(size)
    return sizes


def _number_by_dict(pairs: Sequence[Sequence[Hashable]]) -> IndexedEdges:
    ids: dict[Hashable, int] = {}
    flat = [ids.setdefault(label, len(ids)) for label in chain.from_iterable(pairs)]
    return _indexed_by_dict(ids, flat)


def _indexed_by_dict(ids: dict[Hashable, int], flat: list[int]) -> IndexedEdges:
    """ids numbers the labels, flat holds the ids of u1, v1, u2, v2, ..."""
    check_edge_count(len(flat) // 2)
    check_node_count(len(ids))
    labels = list(ids)
    missing = _first_missing(labels)
    if missing is not None:
        edge = flat.index(missing) // 2
        raise ValueError(_missing_message(edge, [labels[flat[2 * edge]], labels[flat[2 * edge + 1]]]))
    edges = np.array(flat, dtype=np.int32).reshape(-1, 2)
    return IndexedEdges(edges, labels)


def _edge_size(item: object) -> int:
    """How many values the item holds, or 0 when it is no edge at all.

    Strings and sets have a length too, but they hold characters, or come in
    hash order: never a sensible edge.
    """
    if type(item) is tuple or type(item) is list:
        return len(item)
    if isinstance(item, (str, bytes, bytearray)):
        return 0
    if isinstance(item, np.ndarray):
        return len(item) if item.ndim == 1 else 0
    return len(item) if isinstance(item, Sequence) else 0


def _not_an_edge_message(position: int, item: object, items: Sequence[Any]) -> str:
    message = f"edge {position} is not a pair of node labels (or a (u, v, weight) triple): {item!r}"
    # Two long lists are more likely all sources and all targets than two edges.
    if (
        position == 0
        and isinstance(items, list)
        and len(items) == 2
        and all(_edge_size(column) > 2 for column in items)
    ):
        message += "; for a list of sources and a list of targets, pass zip(sources, targets)"
    return message


def _first_missing(labels: list[Any]) -> int | None:
    """The id of the first label that stands for a missing value (None, NaN,
    pandas' NA or NaT), if any. Each NaN is a different key to a dict, so
    left alone every missing endpoint would become a node of its own."""
    kinds = set(map(type, labels))
    if not any(
        kind is type(None) or issubclass(kind, _NAN_TYPES) or kind.__module__.startswith("pandas") for kind in kinds
    ):
        return None
    for position, label in enumerate(labels):
        if is_missing(label):
            return position
    return None


def is_missing(label: object) -> bool:
    """Whether a label stands for a missing value: None, NaN, pandas' NA or NaT."""
    if label is None:
        return True
    if isinstance(label, Decimal):
        return label.is_nan()
    if isinstance(label, _NAN_TYPES):
        return bool(label != label)
    pandas = sys.modules.get("pandas")
    return pandas is not None and (label is pandas.NA or label is pandas.NaT)


def _missing_message(edge: int, pair: list[Any]) -> str:
    return (
        f"edge {edge} has a missing node label {tuple(pair)!r}: drop the edges with a missing "
        "endpoint (None, NaN), or give those endpoints labels"
    )


def _whole_numbers_of_int64(values: npt.NDArray[np.floating[Any]]) -> bool:
    if values.size == 0:
        return True
    finite = np.isfinite(values).all()
    # -INT64_MIN (2**63) is the first float beyond int64; every whole float below it converts exactly
    return bool(
        finite
        and (values == np.trunc(values)).all()
        and float(values.min()) >= INT64_MIN
        and float(values.max()) < -float(INT64_MIN)
    )
