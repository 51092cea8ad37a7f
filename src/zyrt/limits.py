"""The integer limits of the detector and of the labels read for it, in one place.

The detector counts nodes, edges and sweeps in signed 32-bit integers; integer
node labels are read as signed 64-bit integers.
"""

from __future__ import annotations

import operator

INT32_MAX = 2**31 - 1
INT64_MIN, INT64_MAX = -(2**63), 2**63 - 1

MAX_NODES = INT32_MAX
MAX_EDGES = INT32_MAX
MAX_ITER = INT32_MAX  # label propagation sweeps


def check_max_iter(value: object, argument: str | None = None) -> int:
    """The number of label propagation sweeps: a whole number from 0 to MAX_ITER.

    value is an integer (anything with __index__ but a bool) or, for the
    command, the text of one. ValueError for text that is no whole number and
    for a number out of range, TypeError for any other object; the message
    starts with "argument: " when argument is given, so it can stand alone.
    """
    prefix = f"{argument}: " if argument else ""
    if isinstance(value, str):
        try:
            sweeps = int(value)
        except ValueError:
            raise ValueError(f"{prefix}expected a whole number of sweeps, not {value!r}") from None
    elif isinstance(value, bool) or not hasattr(type(value), "__index__"):
        raise TypeError(f"{prefix}expected a whole number of sweeps, not {value!r}")
    else:
        sweeps = operator.index(value)  # type: ignore[arg-type]
    if not 0 <= sweeps <= MAX_ITER:
        raise ValueError(f"{prefix}expected 0 to {MAX_ITER} sweeps, not {sweeps}")
    return sweeps


def check_node_count(count: int) -> None:
    if count > MAX_NODES:
        raise ValueError(f"{count} distinct nodes is more than the detector's limit of {MAX_NODES}")


def check_edge_count(count: int) -> None:
    if count > MAX_EDGES:
        raise ValueError(f"{count} edges is more than the detector's limit of {MAX_EDGES}")
