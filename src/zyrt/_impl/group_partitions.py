"""What zyrt.dask and zyrt.spark share: the columns they check and ship, a
column that keeps the rows' order through a shuffle, and the detection of the
groups whose rows meet in one partition.

A shuffle brings each group's rows together but not in their order, and a
group's communities can depend on the order of its edges: every row carries
its position in the table (its partition's number, then its row within the
partition), and each partition's rows are put back in that order before
detection. Each group then gets exactly what detect_groups() gives it on the
whole table in pandas.
"""

from __future__ import annotations

from collections.abc import Hashable
from typing import Any

from .group_tables import edge_table
from .groups import GroupColumns, GroupResult, Keys, detect_groups, group_columns

# Rows of one partition below 2**40, so that partitions below 2**23 keep
# their positions within int64.
ROW_BITS = 40


def checked_columns(
    empty: Any, by: Keys, source: Hashable | None, target: Hashable | None, weight: Hashable | None = None
) -> GroupColumns:
    """The group keys, endpoint columns and weight column of a distributed
    table, checked on an empty pandas DataFrame with its columns (and, where
    known, its dtypes), here rather than later on the workers."""
    return group_columns(edge_table(empty), by, source, target, weight)


def position_column(columns: list[Hashable]) -> str:
    """A name for the rows' positions that no column of the table has."""
    name = "zyrt_position"
    while name in columns:
        name = f"_{name}"
    return name


def detect_in_partition(part: Any, columns: GroupColumns, position: str, max_iter: int, threads: int) -> GroupResult:
    """detect_groups() on a partition that holds whole groups, its rows first
    put back in table order."""
    ordered = part.sort_values(position, kind="stable")[columns.read].reset_index(drop=True)
    return detect_groups(
        ordered,
        columns.keys,
        max_iter,
        source=columns.source,
        target=columns.target,
        threads=threads,
        weight=columns.weight,
    )
