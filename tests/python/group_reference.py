"""What detect_groups() must give, worked out without it: the groups found by
a plain loop over the rows, and zyrt.detect() on each group's rows alone."""

import math

import numpy as np
import pandas as pd
import pyarrow as pa

import zyrt


def random_edge_rows(seed, groups=10, most_edges=60):
    """(group, u, v) rows of random multigraphs (repeated pairs and
    self-loops included), the groups' rows interleaved in a random order;
    group 0 is a single self-loop."""
    rng = np.random.default_rng(seed)
    rows = [(0, 0, 0)]
    for group in range(1, groups):
        nodes = int(rng.integers(2, 25))
        for _ in range(int(rng.integers(1, most_edges))):
            rows.append((group, int(rng.integers(nodes)), int(rng.integers(nodes))))
    return [rows[i] for i in rng.permutation(len(rows))]


def _is_null(value, kind):
    if kind == "pandas":
        return value is None or (np.ndim(value) == 0 and bool(pd.isna(value)))
    return value is None


def _key_rows(table, keys):
    kind = "pandas" if isinstance(table, pd.DataFrame) else "arrow"
    if kind == "pandas":
        columns = [table[key].tolist() for key in keys]
    else:
        columns = [table.column(key).to_pylist() for key in keys]
    return [tuple(None if _is_null(value, kind) else value for value in row) for row in zip(*columns, strict=True)]


def reference_groups(table, keys):
    """{key tuple (None for a missing value): the group's row numbers}, the
    groups in order of first appearance."""
    groups = {}
    for row, key in enumerate(_key_rows(table, keys)):
        groups.setdefault(key, []).append(row)
    return groups


def _records(table):
    return table.to_dict("records") if isinstance(table, pd.DataFrame) else table.to_pylist()


def _rows_of(table, rows, columns):
    if isinstance(table, pd.DataFrame):
        return table.iloc[rows][columns]
    return table.take(pa.array(rows, type=pa.int64())).select(columns)


def _in_node_type(nodes, assignments):
    """detect()'s nodes as the node column holds them: Arrow's timestamps
    are nanoseconds to detect(), as numpy has them, and timestamps again in
    the column."""
    if isinstance(assignments, pd.DataFrame) or not nodes:
        return nodes
    return pa.array(nodes).cast(assignments.schema.field("node").type).to_pylist()


def assert_each_group_is_detect_alone(table, keys, result, source="source", target="target", max_iter=50):
    """result's summary has the table's groups in order of first appearance,
    and each group's rows of assignments and summary hold, item for item,
    what zyrt.detect() finds on the group's rows alone."""
    groups = reference_groups(table, keys)
    summary, assignments = _records(result.summary), _records(result.assignments)
    assert list(result.summary.columns if isinstance(table, pd.DataFrame) else result.summary.column_names) == [
        *keys,
        "nodes",
        "edges",
        "communities",
        "modularity",
    ]
    assert len(summary) == len(groups)
    start = 0
    for row, (key, rows) in zip(summary, groups.items(), strict=True):
        kind = "pandas" if isinstance(table, pd.DataFrame) else "arrow"
        assert tuple(None if _is_null(row[name], kind) else row[name] for name in keys) == key
        alone = zyrt.detect(_rows_of(table, rows, [source, target]), max_iter, source=source, target=target)
        nodes = assignments[start : start + len(alone.nodes)]
        start += len(alone.nodes)
        assert [node["node"] for node in nodes] == _in_node_type(alone.nodes, result.assignments)
        assert [node["community"] for node in nodes] == alone.labels.tolist()
        assert {tuple(None if _is_null(node[name], kind) else node[name] for name in keys) for node in nodes} == {key}
        assert (row["nodes"], row["edges"], row["communities"]) == (len(alone.nodes), len(rows), len(alone))
        assert row["modularity"] == alone.modularity or (math.isnan(row["modularity"]) and math.isnan(alone.modularity))
    assert start == len(assignments)


def rows_by_group(table, keys, columns):
    """{key tuple: [the group's rows' values of columns]} of a pandas table,
    checking that each group's rows come together."""
    groups, previous = {}, None
    for record in table.to_dict("records"):
        key = tuple(None if _is_null(record[name], "pandas") else record[name] for name in keys)
        if key != previous:
            assert key not in groups, f"the rows of group {key} are not together"
            groups[key] = []
        groups[key].append(tuple(record[name] for name in columns))
        previous = key
    return groups


def assert_same_groups(computed, expected, keys):
    """Two GroupResults of pandas tables hold the same groups, each with the
    same rows in the same order; the groups may come in another order."""
    for table, columns in (
        ("assignments", ["node", "community"]),
        ("summary", ["nodes", "edges", "communities", "modularity"]),
    ):
        found = rows_by_group(getattr(computed, table), keys, columns)
        assert found == rows_by_group(getattr(expected, table), keys, columns)
        assert found  # the tables compared hold groups
