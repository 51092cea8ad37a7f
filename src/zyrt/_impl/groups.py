"""detect_groups(): the communities of many graphs, one per group of rows of an
edge table, each exactly what detect() gives for its rows alone."""

from __future__ import annotations

from collections.abc import Hashable
from dataclasses import dataclass
from itertools import chain
from typing import Any, NamedTuple

import numpy as np
import numpy.typing as npt

from . import public
from .adapters import endpoint_columns, index_endpoints, index_graph, weight_argument
from .group_runs import run_groups
from .group_tables import EdgeTable, edge_table
from .limits import check_max_iter, thread_count
from .partition import partition_of
from .weights import edge_weights, repeat_edges

# The group keys: one column name, or a list of them.
Keys = Hashable | list[Any]

# The columns that results add beside the group keys.
ASSIGNMENT_COLUMNS = ("node", "community")
SUMMARY_COLUMNS = ("nodes", "edges", "communities", "modularity")


@public
class GroupResult(NamedTuple):
    """What `detect_groups` found: two tables of the input's kind.

    A named tuple: ``assignments, summary = zyrt.detect_groups(...)`` unpacks
    it.

    Attributes
    ----------
    assignments : table
        The group key columns, then ``node`` and ``community``: one row per
        node of each group, the groups in order of first appearance, each
        group's nodes in the order of its Partition's nodes (first
        appearance, u1, v1, u2, v2, ...) with its labels as communities.
    summary : table
        The group key columns, then ``nodes``, ``edges``, ``communities`` and
        ``modularity``: one row per group, in the same order.

    Examples
    --------
    >>> import pandas as pd
    >>> edges = pd.DataFrame({"day": [1, 1, 2], "source": ["a", "b", "a"], "target": ["b", "c", "c"]})
    >>> result = zyrt.detect_groups(edges, by="day")
    >>> result.summary
       day  nodes  edges  communities  modularity
    0    1      3      2            1         0.0
    1    2      2      1            1         0.0
    """

    assignments: Any
    summary: Any


@dataclass(frozen=True)
class GroupOutcome:
    """One group's detection: its nodes (labels[id]) and their communities."""

    nodes: npt.NDArray[Any] | list[Any]
    community: npt.NDArray[np.int64]
    community_count: int
    modularity: float


def detect_groups(
    table: Any,
    by: Keys,
    max_iter: int = 50,
    *,
    source: Hashable | None = None,
    target: Hashable | None = None,
    threads: int | None = None,
    weight: Hashable | None = None,
) -> GroupResult:
    """Finds the communities of each group of rows of an edge table: one
    graph per group, every group's result exactly that of detect() on its
    rows alone (with the key columns left out).

    Parameters
    ----------
    table : pandas DataFrame or pyarrow Table
        One row per edge, with the group key columns and the two endpoint
        columns.
    by : column name, or list of column names
        The group keys. Missing values in a key form one group of their own
        (in pandas None, NaN, NA and NaT alike; in Arrow, nulls); categories
        without rows make no group.
    max_iter : int
        As for detect(): the label propagation sweeps, 0 to 2**31 - 1.
    source, target : column names, optional
        The endpoint columns, as for detect(); without names, the columns
        "source" and "target", or the two columns besides the keys.
    threads : int, optional
        How many threads to detect on (None: all the cores the process may
        use). The groups run side by side, one thread each, but for a group
        that holds more than a 1/threads part of all the edges, which runs
        alone on all the threads. The results are the same on any number.
    weight : column name, optional
        The column of the edges' whole-number weights, as for detect(): each
        group's rows repeated as often as their weights say. The summary's
        ``edges`` still counts rows.

    Returns
    -------
    GroupResult
        The tables assignments and summary, of the input's kind (a
        DataFrame for a DataFrame, an Arrow Table for an Arrow table or
        record batch). The node column has the endpoint columns' type.

    Raises
    ------
    ValueError, TypeError
        For bad arguments, as detect() would; and for a group that detect()
        would refuse, detect()'s error with the group named first (for the
        first such group). Endpoints with missing values are refused before
        any detection.

    Warns
    -----
    WeightsIgnoredWarning
        The table has columns besides the keys, the endpoints and the
        weights, which are not used.

    See Also
    --------
    detect : the communities of one graph.
    zyrt.dask.detect_groups, zyrt.spark.detect_groups : the same on a cluster.

    Examples
    --------
    >>> import pandas as pd
    >>> edges = pd.DataFrame({
    ...     "day": [1, 1, 1, 2, 2],
    ...     "source": ["a", "b", "x", "a", "b"],
    ...     "target": ["b", "c", "y", "c", "c"],
    ... })
    >>> assignments, summary = zyrt.detect_groups(edges, by="day")
    >>> assignments
       day node  community
    0    1    a          0
    1    1    b          0
    2    1    c          0
    3    1    x          1
    4    1    y          1
    5    2    a          0
    6    2    c          0
    7    2    b          0
    >>> summary
       day  nodes  edges  communities  modularity
    0    1      5      3            2    0.444444
    1    2      3      2            1    0.000000

    Each group is exactly what `detect` gives for its rows alone:

    >>> zyrt.detect(edges[edges["day"] == 1][["source", "target"]]).labels
    array([0, 0, 0, 1, 1])

    With a column of weights, where the pair (b, c) of weight 0 is left out
    on day 1 (b and c stay nodes):

    >>> edges["calls"] = [2, 0, 1, 1, 3]
    >>> zyrt.detect_groups(edges, by="day", weight="calls").summary
       day  nodes  edges  communities  modularity
    0    1      5      3            3    0.444444
    1    2      3      2            1    0.000000
    """
    sweeps = check_max_iter(max_iter, "max_iter")
    count = thread_count(threads)
    edges = edge_table(table)
    groups = _Groups(edges, group_columns(edges, by, source, target, weight))
    outcomes = run_groups(groups.edge_counts(), lambda group, threads: groups.detect(group, sweeps, threads), count)
    return groups.result(outcomes)


@dataclass(frozen=True)
class GroupColumns:
    """The columns that detect_groups() reads: the group keys, the two
    endpoint columns and the weight column, if any."""

    keys: list[Hashable]
    source: Hashable
    target: Hashable
    weight: Hashable | None = None

    @property
    def read(self) -> list[Hashable]:
        return [*self.keys, self.source, self.target, *([] if self.weight is None else [self.weight])]


def group_columns(
    table: EdgeTable, by: Keys, source: Hashable | None, target: Hashable | None, weight: Hashable | None = None
) -> GroupColumns:
    """The key columns (by: one column name or a list of them), the
    endpoint columns and the weight column of a table, checked as detect()
    checks a table without the key columns, with its warning about the
    columns it ignores."""
    keys = list(by) if isinstance(by, list) else [by]
    weight = weight_argument(weight)
    columns = table.columns
    if not keys:
        raise ValueError("by: name at least one column to group by")
    for name in keys:
        if columns.count(name) != 1:
            found = "no" if name not in columns else "more than one"
            raise ValueError(f"by: the {table.kind} has {found} column {name!r}; its columns are {columns!r}")
        if name in ASSIGNMENT_COLUMNS + SUMMARY_COLUMNS:
            raise ValueError(f"by: the key column {name!r} has the name of a result column: rename it")
        if name in (source, target):
            raise ValueError(f"{name!r} is named both as a group key and as an endpoint column")
        if weight is not None and name == weight:
            raise ValueError(f"{name!r} is named both as a group key and as the weight column")
    if len(set(keys)) != len(keys):
        raise ValueError(f"by: a column is named twice in {keys!r}")
    others = [position for position, name in enumerate(columns) if name not in keys]
    index_graph(table.part(others, np.empty(0, np.intp)), source, target, weight)
    source, target = endpoint_columns([columns[p] for p in others], source, target, table.kind)
    return GroupColumns(keys, source, target, weight)


class _Groups:
    """The groups of an edge table's rows, and how to detect each of them.

    Group g is rows[bounds[g] : bounds[g + 1]] of the table, in their order in
    the table; groups are numbered in the order of their first row.
    """

    def __init__(self, table: EdgeTable, columns: GroupColumns):
        self._table = table
        self._keys = columns.keys
        self._source, self._target = columns.source, columns.target
        self._endpoints = [table.columns.index(self._source), table.columns.index(self._target)]
        self._rows, self._bounds = _group_rows([table.key_codes(name) for name in self._keys])
        self._check_missing_endpoints()
        self._sources = table.array(self._source)
        self._targets = table.array(self._target)
        self._weights = None if columns.weight is None else table.array(columns.weight)

    def edge_counts(self) -> npt.NDArray[np.int64]:
        return np.diff(self._bounds)

    def detect(self, group: int, max_iter: int, threads: int) -> GroupOutcome:
        """Group's detection, on detect()'s own path; its errors name the group."""
        rows = self._group_rows(group)
        try:
            indexed = index_endpoints(self._sources[rows], self._targets[rows])
            if self._weights is not None:
                indexed = repeat_edges(indexed, edge_weights(self._weights[rows]))
            partition = partition_of(indexed, max_iter, threads)
        except (ValueError, TypeError) as error:
            raise self._error_in(group, error) from error
        return GroupOutcome(indexed.nodes, partition.labels, len(partition), partition.modularity)

    def result(self, outcomes: list[GroupOutcome]) -> GroupResult:
        table = self._table
        first_rows = self._rows[self._bounds[:-1]]
        node_counts = np.array([len(outcome.nodes) for outcome in outcomes], dtype=np.int64)
        node_column = table.node_column(self._source, self._target)
        assignments = table.result(
            self._keys,
            np.repeat(first_rows, node_counts),
            {
                "node": node_column(_concatenated([outcome.nodes for outcome in outcomes])),
                "community": _concatenated([outcome.community for outcome in outcomes], np.int64),
            },
        )
        summary = table.result(
            self._keys,
            first_rows,
            {
                "nodes": node_counts,
                "edges": self.edge_counts(),
                "communities": np.array([outcome.community_count for outcome in outcomes], dtype=np.int64),
                "modularity": np.array([outcome.modularity for outcome in outcomes], dtype=np.float64),
            },
        )
        return GroupResult(assignments, summary)

    def _group_rows(self, group: int) -> npt.NDArray[np.intp]:
        return self._rows[self._bounds[group] : self._bounds[group + 1]]

    def _check_missing_endpoints(self) -> None:
        """detect() refuses endpoints with missing values: the first group
        that has any is given to detect()'s own path, for its error."""
        missing = self._table.missing(self._source) | self._table.missing(self._target)
        if not missing.any():
            return
        first = np.flatnonzero(missing[self._rows])[0]  # in group order
        group = int(np.searchsorted(self._bounds, first, side="right")) - 1
        try:
            index_graph(self._table.part(self._endpoints, self._group_rows(group)), self._source, self._target)
        except ValueError as error:
            raise self._error_in(group, error) from error
        raise AssertionError("detect() took endpoints with missing values")  # pragma: no cover

    def _error_in(self, group: int, error: Exception) -> Exception:
        row = int(self._rows[self._bounds[group]])
        named = ", ".join(f"{name}={self._table.value(name, row)!r}" for name in self._keys)
        kind = TypeError if isinstance(error, TypeError) else ValueError
        return kind(f"group {named}: {error}")


def _group_rows(codes: list[npt.NDArray[np.int64]]) -> tuple[npt.NDArray[np.intp], npt.NDArray[np.intp]]:
    """(rows, bounds): the rows of the groups of equal codes, group by group,
    each in table order; group g's are rows[bounds[g] : bounds[g + 1]], the
    groups numbered by their first row. codes holds one array per key column,
    each numbering its column's values by first appearance."""
    group = codes[0]
    if not group.size:
        return np.empty(0, np.intp), np.zeros(1, np.intp)
    for column in codes[1:]:
        group = _by_first_appearance(group * (int(column.max()) + 1) + column)
    rows = np.argsort(group, kind="stable").astype(np.intp)
    bounds = np.concatenate(([0], np.cumsum(np.bincount(group)))).astype(np.intp)
    return rows, bounds


def _by_first_appearance(values: npt.NDArray[np.int64]) -> npt.NDArray[np.int64]:
    """values renumbered 0, 1, ... in order of first appearance (below the
    table's row count, so that combining another column cannot overflow)."""
    _, first, inverse = np.unique(values, return_index=True, return_inverse=True)
    rank = np.empty(first.size, dtype=np.int64)
    rank[np.argsort(first, kind="stable")] = np.arange(first.size)
    return rank[inverse.reshape(-1)]


def _concatenated(parts: list[Any], dtype: type | None = None) -> npt.NDArray[Any]:
    """One array of the parts (arrays or lists) in order; an object array
    when they are not all arrays of one dtype."""
    arrays = [part for part in parts if isinstance(part, np.ndarray)]
    if len(arrays) == len(parts) and len({array.dtype for array in arrays}) <= 1:
        return np.concatenate(parts) if parts else np.empty(0, dtype or np.int64)
    # Element by element: a label that is a tuple stays one object.
    items = chain.from_iterable(part.tolist() if isinstance(part, np.ndarray) else part for part in parts)
    return np.fromiter(items, dtype=object, count=sum(map(len, parts)))
