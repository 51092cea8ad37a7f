"""Whole-number edge weights, taken as multiplicities.

The detector works on an undirected multigraph, in which a pair given w times
is one pair of weight w. So a weighted graph has an exact meaning here when
its weights are whole numbers: each pair of weight w is repeated w times at
its place in the edge order, and detection (and modularity) run on that
expanded multigraph. A pair of weight 0 is dropped, but its endpoints stay
nodes, as they were numbered before the pairs were repeated.

Fractional weights have no such meaning, and are refused rather than rounded
here: rounding or scaling them is the caller's choice. Booleans count as 0
and 1, as they do in arithmetic.

The expansion costs what the expanded graph costs: memory and time in
proportion to the sum of the weights.
"""

from __future__ import annotations

from collections.abc import Sequence
from typing import Any

import numpy as np
import numpy.typing as npt

from .labels import IndexedEdges
from .limits import MAX_EDGES

_WHAT_TO_DO = (
    "weights count parallel edges, so they must be whole numbers from 0 on "
    "(round or scale them yourself: fractional weights have no meaning for this algorithm)"
)


def edge_weights(values: npt.ArrayLike | Sequence[Any], what: str = "the weights") -> npt.NDArray[np.int64]:
    """values, one per edge, as whole-number multiplicities; ValueError, in
    one line that names the first offending edge and says what to do, for a
    value that is not a number, is negative, fractional, NaN or infinite, or
    for weights whose sum exceeds the detector's edge limit."""
    array = _numbers(values, what)
    if array.dtype.kind == "b":
        array = array.astype(np.int64)
    if array.dtype.kind == "f":
        bad = ~np.isfinite(array)
        _refuse_first(bad, array, what, "is not finite")
        _refuse_first(array != np.floor(array), array, what, "is fractional")
    _refuse_first(array < 0, array, what, "is negative")
    _refuse_first(array > MAX_EDGES, array, what, f"is more than the detector's limit of {MAX_EDGES} edges")
    weights = array.astype(np.int64)  # exact now: every value is a whole number up to MAX_EDGES
    total = int(weights.sum(dtype=np.int64))  # at most len * MAX_EDGES: no overflow below 2**32 edges
    if total > MAX_EDGES:
        raise ValueError(
            f"{what} sum to {total} edges, more than the detector's limit of {MAX_EDGES}: "
            "scale them down yourself (each unit of weight is one parallel edge)"
        )
    return weights


def _numbers(values: npt.ArrayLike | Sequence[Any], what: str) -> npt.NDArray[Any]:
    """values as a one-dimensional numpy array of booleans, integers or
    floats; text, None and other objects are refused, not converted."""
    array = np.asarray(values).reshape(-1)
    if array.dtype.kind in "biuf":
        return array
    objects = np.asarray(values, dtype=object).reshape(-1).tolist()  # the values as given, not as strings
    others = [value for value in objects if not _is_real(value)]
    if others or array.dtype.kind != "O":
        raise ValueError(f"{what} must be numbers, not {(others or objects)[0]!r}; {_WHAT_TO_DO}")
    return array.astype(np.float64)


def _is_real(value: object) -> bool:
    """Whether value is a real number (int, float, Decimal, Fraction, numpy scalar)."""
    if isinstance(value, (str, bytes, complex)):
        return False
    try:
        float(value)  # type: ignore[arg-type]
    except (TypeError, ValueError):
        return False
    return True


def _refuse_first(bad: npt.NDArray[np.bool_], array: npt.NDArray[Any], what: str, problem: str) -> None:
    if bad.any():
        edge = int(np.argmax(bad))
        value = array[edge].item()
        raise ValueError(f"{what}: the weight of edge {edge}, {value!r}, {problem}; {_WHAT_TO_DO}")


def repeat_edges(indexed: IndexedEdges, weights: npt.NDArray[np.int64]) -> IndexedEdges:
    """indexed with edge i repeated weights[i] times in its place; the nodes
    are kept as they are, those of weight-0 edges too."""
    if len(weights) != len(indexed.edges):
        raise ValueError(f"{len(weights)} weights for {len(indexed.edges)} edges: give one weight per edge")
    return IndexedEdges(np.repeat(indexed.edges, weights, axis=0), indexed.nodes)
