"""The integer limits of the detector and of the labels read for it, in one place.

The detector counts nodes, edges and sweeps in signed 32-bit integers; integer
node labels are read as signed 64-bit integers. Reading and detection run on
as many threads as asked for, up to MAX_THREADS.
"""

from __future__ import annotations

import operator
from typing import SupportsIndex

from . import _platform

INT32_MAX = 2**31 - 1
INT64_MIN, INT64_MAX = -(2**63), 2**63 - 1

MAX_NODES = INT32_MAX
MAX_EDGES = INT32_MAX
MAX_ITER = INT32_MAX  # label propagation sweeps
MAX_THREADS = 256  # more are capped to this many


def check_max_iter(value: object, argument: str | None = None) -> int:
    """The number of label propagation sweeps: a whole number from 0 to
    MAX_ITER, given as an integer (anything with __index__ but a bool).

    TypeError for any other object, ValueError out of range; the message
    starts with "argument: " when argument is given.
    """
    prefix = f"{argument}: " if argument else ""
    if isinstance(value, bool) or not hasattr(type(value), "__index__"):
        raise TypeError(f"{prefix}expected a whole number of sweeps, not {value!r}")
    return _in_range(operator.index(value), prefix)  # type: ignore[arg-type]


def parse_max_iter(text: str) -> int:
    """check_max_iter for the command's text: ValueError for text that is no
    whole number, and for a number out of range."""
    try:
        sweeps = int(text)
    except ValueError:
        raise ValueError(f"expected a whole number of sweeps, not {text!r}") from None
    return _in_range(sweeps, "")


def _in_range(sweeps: int, prefix: str) -> int:
    if not 0 <= sweeps <= MAX_ITER:
        raise ValueError(f"{prefix}expected 0 to {MAX_ITER} sweeps, not {sweeps}")
    return sweeps


def over_limit(count: int, what: str) -> str | None:
    """Why count nodes or edges are more than the detector takes, or None
    when they are not; what is "edges", "nodes" or "distinct nodes"."""
    limit = MAX_EDGES if what == "edges" else MAX_NODES
    if count <= limit:
        return None
    return f"{count} {what} is more than the detector's limit of {limit}"


def check_node_count(count: int) -> None:
    """ValueError for more distinct nodes than the detector takes."""
    _check(over_limit(count, "distinct nodes"))


def check_edge_count(count: int) -> None:
    """ValueError for more edges than the detector takes."""
    _check(over_limit(count, "edges"))


def _check(reason: str | None) -> None:
    if reason is not None:
        raise ValueError(reason)


def default_threads() -> int:
    """All the cores this process may run on (its CPU affinity, where known)."""
    return _platform.usable_cores()


def thread_count(threads: object, argument: str = "threads") -> int:
    """How many threads to use: None for default_threads(), else a whole
    number from 1 on (capped at MAX_THREADS); ValueError for anything else."""
    if threads is None:
        return min(default_threads(), MAX_THREADS)
    if isinstance(threads, bool) or not isinstance(threads, SupportsIndex) or operator.index(threads) < 1:
        raise ValueError(f"{argument} must be a whole number from 1 on (or None for all cores), not {threads!r}")
    return min(operator.index(threads), MAX_THREADS)


def parse_threads(text: str) -> int:
    """thread_count for the command's text."""
    try:
        count = int(text)
    except ValueError:
        raise ValueError(f"expected a whole number of threads, not {text!r}") from None
    if count < 1:
        raise ValueError(f"expected 1 or more threads, not {count}")
    return min(count, MAX_THREADS)
