"""detect_groups() on a Dask DataFrame (needs zyrt[dask]).

The rows are shuffled by their group keys, so that all the rows of a group
land in one partition, and each partition's groups are detected where it
lands, by the worker that holds it.
"""

from __future__ import annotations

from collections.abc import Hashable
from importlib import import_module
from typing import Any

import numpy as np

from ._impl.group_partitions import ROW_BITS, checked_columns, detect_in_partition, position_column
from ._impl.groups import GroupResult, Keys
from ._impl.groups import detect_groups as detect_groups_of_table
from ._impl.limits import check_max_iter, thread_count


def detect_groups(
    frame: Any,
    by: Keys,
    max_iter: int = 50,
    *,
    source: Hashable | None = None,
    target: Hashable | None = None,
    threads: int | None = 1,
    weight: Hashable | None = None,
) -> GroupResult:
    """`zyrt.detect_groups` for a Dask DataFrame: its assignments and
    summary as two Dask DataFrames, computed when asked for.

    Every group gets exactly what `zyrt.detect_groups` gives it on the same
    table in pandas: its rows are put back in their order in the frame
    before detection. Within a partition of the results, the groups are in
    order of first appearance and each group's rows are together and in
    order; the partitions follow the shuffle, not the frame. The columns are
    checked here, and only the keys and endpoints are shuffled.

    Parameters
    ----------
    frame : dask.dataframe.DataFrame
        One row per edge, with the group key columns and the two endpoint
        columns (and the weight column, if any).
    by, max_iter, source, target, weight
        As for `zyrt.detect_groups`: ``weight`` names the column of the
        edges' whole-number weights, shuffled with the endpoints.
    threads : int, optional
        The number of threads that each partition's task detects on (1, the
        default: Dask runs the tasks side by side; None: all the cores).

    Returns
    -------
    GroupResult
        ``assignments`` and ``summary`` as Dask DataFrames. Compute both at
        once, ``dask.compute(result.assignments, result.summary)``, to detect
        once.

    Raises
    ------
    ValueError, TypeError
        Bad arguments or columns, here; a group that `detect` would refuse
        (its weights included) fails the computation with detect()'s error,
        the group named first.
    ImportError
        Without dask (``pip install 'zyrt[dask]'``).

    Examples
    --------
    >>> import dask, dask.dataframe as dd, pandas as pd
    >>> import zyrt.dask
    >>> edges = pd.DataFrame({"day": [1, 1, 2], "source": ["a", "b", "a"], "target": ["b", "c", "c"]})
    >>> result = zyrt.dask.detect_groups(dd.from_pandas(edges, npartitions=2), by="day")
    >>> assignments, summary = dask.compute(result.assignments, result.summary)
    >>> print(summary.sort_values("day").to_string(index=False))
     day  nodes  edges  communities  modularity
       1      3      2            1         0.0
       2      2      1            1         0.0
    """
    dask = import_module("dask")
    dataframe = import_module("dask.dataframe")
    make_meta = import_module("dask.dataframe.utils").make_meta
    sweeps = check_max_iter(max_iter, "max_iter")
    count = thread_count(threads)
    meta = make_meta(frame)
    columns = checked_columns(meta, by, source, target, weight)
    position = position_column(list(meta.columns))
    read = meta[columns.read]
    empty = detect_groups_of_table(
        read, columns.keys, sweeps, source=columns.source, target=columns.target, weight=columns.weight
    )

    positioned = frame[columns.read].map_partitions(_with_positions, position, meta=_with_positions(read, position))
    shuffled = positioned.shuffle(on=columns.keys)
    detected = [
        dask.delayed(detect_in_partition)(part, columns, position, sweeps, count) for part in shuffled.to_delayed()
    ]
    return GroupResult(
        dataframe.from_delayed([part.assignments for part in detected], meta=empty.assignments, verify_meta=False),
        dataframe.from_delayed([part.summary for part in detected], meta=empty.summary, verify_meta=False),
    )


def _with_positions(part: Any, position: str, partition_info: dict[str, Any] | None = None) -> Any:
    """The partition with each row's position in the frame: its partition's
    number, then its row."""
    number = partition_info["number"] if partition_info else 0
    positions = (np.int64(number) << np.int64(ROW_BITS)) + np.arange(len(part), dtype=np.int64)
    return part.assign(**{position: positions})
