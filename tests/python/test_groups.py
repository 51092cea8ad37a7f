"""zyrt.detect_groups(): each group of an edge table's rows gets, item for
item, what zyrt.detect() gives for those rows alone, on any number of
threads; the results are tables of the input's kind."""

import threading
import time
import warnings

import numpy as np
import pandas as pd
import pyarrow as pa
import pytest

import zyrt
from group_reference import assert_each_group_is_detect_alone, random_edge_rows
from zyrt._impl import group_runs
from zyrt._impl.group_partitions import ROW_BITS, checked_columns, detect_in_partition

DAYS = ["mon", "tue", None, "wed", "thu", "fri", "sat", "sun", "mon2", "tue2", "wed2", "thu2"]


def days_and_ints(seed=1):
    """A text key whose missing values are None and NaN alike, int labels,
    and a weight column."""
    rows = random_edge_rows(seed, groups=12)
    day = [DAYS[group] if DAYS[group] is not None else (None, np.nan)[n % 2] for n, (group, _, _) in enumerate(rows)]
    return pd.DataFrame(
        {
            "day": pd.Series(day, dtype=object),
            "source": [u for _, u, _ in rows],
            "target": [v for _, _, v in rows],
            "weight": 1.0,
        }
    )


def shops_and_text_in_batches():
    """Two keys, an int one with nulls and a text one; text labels; an Arrow
    table of three record batches."""
    rows = random_edge_rows(2, groups=9)
    table = pa.table(
        {
            "shop": pa.array([None if g % 4 == 1 else g % 3 for g, _, _ in rows], type=pa.int32()),
            "day": [f"d{g // 2}" for g, _, _ in rows],
            "u": [f"n{u}" for _, u, _ in rows],
            "v": [f"n{v}" for _, _, v in rows],
        }
    )
    third = len(rows) // 3
    batches = [table.slice(0, third), table.slice(third, third), table.slice(2 * third)]
    return pa.Table.from_batches([batch for part in batches for batch in part.to_batches()])


def mixed_labels():
    rows = random_edge_rows(3)
    label = lambda n: n if n % 2 else f"x{n}"  # noqa: E731
    return pd.DataFrame(
        {
            "g": [g for g, _, _ in rows],
            "source": [label(u) for _, u, _ in rows],
            "target": [label(v) for _, _, v in rows],
        },
        dtype=object,
    )


def float_labels():
    """Whole-number labels in some groups (read as integers), halves in others."""
    rows = random_edge_rows(4)
    half = lambda g, n: n + 0.5 * (g % 2)  # noqa: E731
    return pd.DataFrame(
        {
            "g": [g for g, _, _ in rows],
            "source": [half(g, u) for g, u, _ in rows],
            "target": [half(g, v) for g, _, v in rows],
        }
    )


def nullable_ints_by_category():
    rows = random_edge_rows(5)
    categories = [f"c{g}" for g in range(12)]  # two of them have no rows
    return pd.DataFrame(
        {
            "c": pd.Categorical([f"c{g}" for g, _, _ in rows], categories=categories),
            "source": pd.array([u for _, u, _ in rows], dtype="Int64"),
            "target": pd.array([v for _, _, v in rows], dtype="Int64"),
        }
    )


@pytest.mark.parametrize(
    ("make", "by", "options"),
    [
        pytest.param(days_and_ints, "day", {"threads": 3}, id="DataFrame, a text key with None and NaN"),
        pytest.param(shops_and_text_in_batches, ["shop", "day"], {"source": "u", "target": "v"}, id="Arrow, two keys"),
        pytest.param(mixed_labels, "g", {"max_iter": 2}, id="DataFrame, int and text labels, 2 sweeps"),
        pytest.param(float_labels, "g", {}, id="DataFrame, float labels"),
        pytest.param(nullable_ints_by_category, "c", {"threads": 2}, id="DataFrame, Int64 labels, categorical key"),
    ],
)
def test_each_group_is_detect_of_its_rows_alone(make, by, options):
    table = make()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zyrt.WeightsIgnoredWarning)
        result = zyrt.detect_groups(table, by, **options)
    assert (
        type(result.assignments)
        is type(result.summary)
        is (pd.DataFrame if isinstance(table, pd.DataFrame) else pa.Table)
    )
    keys = by if isinstance(by, list) else [by]
    assert_each_group_is_detect_alone(
        table,
        keys,
        result,
        options.get("source", "source"),
        options.get("target", "target"),
        options.get("max_iter", 50),
    )


def test_missing_keys_form_one_group_and_unused_categories_none():
    frame = days_and_ints()
    with pytest.warns(
        zyrt.WeightsIgnoredWarning, match=r"ignoring the DataFrame's other columns \['weight'\]"
    ) as caught:
        result = zyrt.detect_groups(frame, "day")
    assert [w.filename for w in caught] == [__file__]  # once, at the caller's line
    assert result.summary["day"].isna().sum() == 1
    by_category = zyrt.detect_groups(nullable_ints_by_category(), "c").summary
    assert by_category["c"].tolist() == list(dict.fromkeys(nullable_ints_by_category()["c"]))
    assert len(by_category) == 10


def test_results_are_the_same_on_any_threads_and_schedule():
    frame = days_and_ints(seed=7).drop(columns="weight")
    one = zyrt.detect_groups(frame, "day", threads=1)
    edges = one.summary["edges"]
    assert (edges * 8 > edges.sum()).any() and not (edges * 2 > edges.sum()).any()  # some run on all 8 threads
    for threads in (2, 8):
        other = zyrt.detect_groups(frame, "day", threads=threads)
        pd.testing.assert_frame_equal(other.assignments, one.assignments)
        pd.testing.assert_frame_equal(other.summary, one.summary)


def test_a_partition_of_a_shuffle_is_put_back_in_table_order():
    """What zyrt.dask and zyrt.spark run on each partition, whose rows a
    shuffle may have brought in any order."""
    frame = days_and_ints(seed=3).drop(columns="weight")
    columns = checked_columns(frame.iloc[:0], "day", None, None)
    positions = (np.arange(len(frame)) % 3 << ROW_BITS) + np.arange(len(frame)) // 3  # three partitions
    order = np.argsort(positions, kind="stable")
    in_table_order = frame.iloc[order].reset_index(drop=True)
    shuffled = frame.assign(zyrt_position=positions).sample(frac=1, random_state=1)
    found = detect_in_partition(shuffled, columns, "zyrt_position", 50, 2)
    expected = zyrt.detect_groups(in_table_order, "day")
    pd.testing.assert_frame_equal(found.assignments, expected.assignments)
    pd.testing.assert_frame_equal(found.summary, expected.summary)


def test_groups_run_side_by_side_but_those_beyond_their_share_on_all_threads():
    edges = np.array([5, 2_000_000, 3, 600_000, 1])  # 600,000: not above a quarter of the edges
    calls, running, most_at_once = [], set(), [0]
    lock = threading.Lock()

    def detect(group, threads):
        with lock:
            running.add(group)
            most_at_once[0] = max(most_at_once[0], len(running))
        time.sleep(0.02)
        with lock:
            running.discard(group)
            calls.append((group, threads))
        return group * 10

    assert group_runs.run_groups(edges, detect, 4) == [0, 10, 20, 30, 40]
    assert sorted(calls) == [(0, 1), (1, 4), (2, 1), (3, 1), (4, 1)]
    assert most_at_once[0] == 4  # the four others together
    calls.clear()
    assert group_runs.run_groups(edges, detect, 1) == [0, 10, 20, 30, 40]
    assert sorted(calls) == [(group, 1) for group in range(5)]


@pytest.mark.parametrize(
    ("failing", "raised"),
    [({2, 4}, 2), ({0, 3}, 0), ({3, 4}, 3), ({1, 2}, 1)],
)
def test_of_several_failing_groups_the_first_in_group_order_is_raised(failing, raised):
    edges = np.array([1, 2_000_000, 1, 2_000_000, 1, 1, 1, 1])  # 1 and 3 run first, on all threads

    def detect(group, threads):
        time.sleep(0.01 * (len(edges) - group))  # later groups finish first
        if group in failing:
            raise ValueError(f"group {group}")
        return group

    for _ in range(3):
        with pytest.raises(ValueError, match=f"^group {raised}$"):
            group_runs.run_groups(edges, detect, 4)


# The endpoint columns' own type, which differs between pandas versions (text
# and time columns take other default types from pandas 3 on).
AS_THE_ENDPOINTS = "the endpoint columns' type"


@pytest.mark.parametrize(
    ("frame", "node_dtype"),
    [
        (pd.DataFrame({"g": [1, 1], "source": [1, 2], "target": [2, 3]}, dtype=np.int32), np.dtype(np.int32)),
        (pd.DataFrame({"g": [1, 1], "source": [1.0, 2.0], "target": [2.0, 3.0]}), np.dtype(np.float64)),
        (pd.DataFrame({"g": [1, 1], "source": ["a", "b"], "target": ["b", "c"]}), AS_THE_ENDPOINTS),
        (pd.DataFrame({"g": [1, 1], "source": [1, 2], "target": [2.5, 3.0]}), np.dtype(np.float64)),
        (pd.DataFrame({"g": [1, 1], "source": [1, 2], "target": pd.Series(["a", 2], dtype=object)}), np.dtype(object)),
        (
            pd.DataFrame(
                {
                    "g": [1, 1],
                    "source": pd.to_datetime(["2024-01-01", "2024-01-02"]),
                    "target": pd.to_datetime(["2024-01-02", "2024-01-03"]),
                }
            ),
            AS_THE_ENDPOINTS,
        ),
        (pd.DataFrame({"g": [1, 1], "source": [1, 2], "target": [2, 3]}, dtype="Int64"), pd.Int64Dtype()),
    ],
    ids=["int32", "float", "text", "int and float", "int and object", "datetime", "Int64"],
)
def test_the_node_column_has_the_endpoint_columns_type(frame, node_dtype):
    assignments = zyrt.detect_groups(frame, "g").assignments
    expected = frame["source"].dtype if node_dtype == AS_THE_ENDPOINTS else node_dtype
    assert assignments["node"].dtype == expected
    assert assignments["node"].tolist() == zyrt.detect(frame.drop(columns="g")).nodes
    assert assignments["g"].dtype == frame["g"].dtype


@pytest.mark.parametrize(
    ("columns", "node_type"),
    [
        ({"source": pa.array([1, 2], pa.int32()), "target": pa.array([2, 3], pa.int32())}, pa.int32()),
        (
            {"source": pa.array(["a", "b"], pa.large_string()), "target": pa.array(["b", "c"], pa.large_string())},
            pa.large_string(),
        ),
        ({"source": pa.array([1, 2], pa.int64()), "target": pa.array([2.5, 3], pa.float64())}, pa.float64()),
        (
            {"source": pa.array([1, 2], pa.timestamp("ns")), "target": pa.array([2, 3], pa.timestamp("ns"))},
            pa.timestamp("ns"),
        ),
    ],
    ids=["int32", "large text", "int and float", "timestamps"],
)
def test_the_arrow_node_column_has_the_endpoint_columns_type(columns, node_type):
    # a record batch for the first, Arrow tables for the others
    table = (pa.record_batch if node_type == pa.int32() else pa.table)({"g": ["x", "x"], **columns})
    assignments = zyrt.detect_groups(table, "g").assignments
    assert assignments.schema.field("node").type == node_type
    assert_each_group_is_detect_alone(table, ["g"], zyrt.detect_groups(table, "g"))


@pytest.mark.parametrize(
    "table",
    [
        pd.DataFrame(
            {
                "g": pd.Series([], dtype="int16"),
                "source": pd.Series([], dtype=object),
                "target": pd.Series([], dtype=object),
            }
        ),
        pa.table(
            {"g": pa.array([], pa.int16()), "source": pa.array([], pa.string()), "target": pa.array([], pa.string())}
        ),
    ],
    ids=["DataFrame", "Table"],
)
def test_an_empty_table_has_no_groups(table):
    result = zyrt.detect_groups(table, "g")
    if isinstance(table, pd.DataFrame):
        assert list(result.assignments.columns) == ["g", "node", "community"] and result.assignments.empty
        assert result.assignments.dtypes.tolist() == [np.dtype("int16"), np.dtype(object), np.dtype(np.int64)]
        assert (
            list(result.summary.columns) == ["g", "nodes", "edges", "communities", "modularity"]
            and result.summary.empty
        )
    else:
        assert result.assignments.schema == pa.schema({"g": pa.int16(), "node": pa.string(), "community": pa.int64()})
        assert result.summary.num_rows == 0 and result.summary.column_names == [
            "g",
            "nodes",
            "edges",
            "communities",
            "modularity",
        ]


def detect_alone_error(frame):
    with pytest.raises((ValueError, TypeError)) as caught:
        zyrt.detect(frame)
    return caught.value


def test_a_group_that_detect_refuses_fails_with_detect_error_naming_the_group():
    frame = pd.DataFrame(
        {
            "day": ["mon", "tue", "tue", "wed", "wed", "mon"],
            "shop": [1, 2, 2, 3, 3, 1],
            "source": [1.0, 2.0, None, 4.0, None, 6.0],
            "target": [2.0, 3.0, 4.0, None, 6.0, 7.0],
        }
    )
    alone = detect_alone_error(frame.iloc[[1, 2]].drop(columns=["day", "shop"]))
    for threads in (1, 4):
        with pytest.raises(ValueError, match=r"^group day='tue', shop=2: ") as caught:
            zyrt.detect_groups(frame, ["day", "shop"], threads=threads)
        assert str(caught.value) == f"group day='tue', shop=2: {alone}"

    unhashable = pd.DataFrame({"g": [1, 2, 3], "source": [1, [2], [3]], "target": [2, 3, 4]})
    alone = detect_alone_error(unhashable.iloc[[1]].drop(columns="g"))
    with pytest.raises(type(alone)) as caught:
        zyrt.detect_groups(unhashable, "g", threads=4)
    assert str(caught.value) == f"group g=2: {alone}"


@pytest.mark.parametrize(
    ("call", "error", "match"),
    [
        (lambda f: zyrt.detect_groups(f, "when"), ValueError, r"by: the DataFrame has no column 'when'; its columns"),
        (lambda f: zyrt.detect_groups(f, []), ValueError, "by: name at least one column"),
        (lambda f: zyrt.detect_groups(f, ["day", "day"]), ValueError, "named twice"),
        (lambda f: zyrt.detect_groups(f.rename(columns={"day": "node"}), "node"), ValueError, "of a result column"),
        (lambda f: zyrt.detect_groups(f, "day", source="day", target="target"), ValueError, "both as a group key"),
        (lambda f: zyrt.detect_groups(f, "day", source="from"), ValueError, "name the DataFrame's endpoint columns"),
        (lambda f: zyrt.detect_groups(f, "day", source="from", target="to"), ValueError, "has no column 'from'"),
        (lambda f: zyrt.detect_groups(f, "day", max_iter=-1), ValueError, "max_iter: expected 0 to"),
        (lambda f: zyrt.detect_groups(f, "day", threads=0), ValueError, "threads must be a whole number"),
        (lambda f: zyrt.detect_groups(f.to_numpy(), "day"), TypeError, "expected a pandas DataFrame or a pyarrow"),
        (
            lambda f: zyrt.detect_groups(pa.table({"g": [1], "source": [1], "target": ["a"]}), "g"),
            ValueError,
            r"endpoint columns 'source' \(int64\) and 'target' \(string\) differ in type",
        ),
    ],
    ids=[
        "no such key", "no keys", "a key twice", "a key named node", "a key as endpoint", "one endpoint named",
        "no such endpoint", "max_iter", "threads", "not a table", "Arrow endpoints of two types",
    ],
)  # fmt: skip
def test_bad_arguments_are_refused_before_any_detection(call, error, match):
    frame = pd.DataFrame({"day": ["mon"], "source": [1], "target": [2]})
    with pytest.raises(error, match=match):
        call(frame)
