"""zyrt.spark.detect_groups() through applyInPandas, on Spark in local mode:
every group gets what zyrt.detect_groups() gives it in pandas."""

import os
import sys

import numpy as np
import pandas as pd
import pytest

# An optional extra: `make test`'s environment has it, the wheels' test extra
# does not (pyspark is published as a source archive alone).
pytest.importorskip("pyspark", reason="zyrt[spark] is not installed")

from pyspark.sql import SparkSession

import zyrt
import zyrt.spark
from group_reference import assert_same_groups, random_edge_rows


@pytest.fixture(scope="module")
def spark():
    # The Python workers run this interpreter, whatever python3 the PATH finds.
    previous = os.environ.get("PYSPARK_PYTHON")
    os.environ["PYSPARK_PYTHON"] = sys.executable
    session = (
        SparkSession.builder.master("local[2]")
        .appName("zyrt-tests")
        .config("spark.ui.enabled", "false")
        .config("spark.sql.shuffle.partitions", "3")
        .getOrCreate()
    )
    session.sparkContext.setLogLevel("ERROR")
    yield session
    session.stop()
    if previous is None:
        del os.environ["PYSPARK_PYTHON"]
    else:
        os.environ["PYSPARK_PYTHON"] = previous


def shops_and_days():
    """Two keys, an int one with missing values; text labels; the groups'
    rows interleaved over the input's partitions."""
    rows = random_edge_rows(12, groups=30)
    return pd.DataFrame(
        {
            "shop": pd.array([None if g % 5 == 2 else g % 4 for g, _, _ in rows], dtype="Int64"),
            "day": [f"d{g // 4}" for g, _, _ in rows],
            "u": [f"n{u}" for _, u, _ in rows],
            "v": [f"n{v}" for _, _, v in rows],
        }
    )


def collected(table):
    """The rows of a Spark DataFrame, in the order Spark collects them, as a
    pandas DataFrame (built here: pyspark's own toPandas meets pandas 3's
    deprecations)."""
    return pd.DataFrame([row.asDict() for row in table.collect()], columns=table.columns)


def test_every_group_is_what_the_pandas_path_gives(spark):
    frame = shops_and_days()
    # In several partitions, in the frame's order (a repartition would deal
    # the rows out in another order, which would then be the table's).
    table = spark.createDataFrame(
        spark.sparkContext.parallelize(frame.to_dict("records"), 4), "shop long, day string, u string, v string"
    )
    result = zyrt.spark.detect_groups(table, ["shop", "day"], source="u", target="v")
    computed = zyrt.GroupResult(*(collected(table) for table in result))
    expected = zyrt.detect_groups(frame, ["shop", "day"], source="u", target="v")
    assert_same_groups(computed, expected, ["shop", "day"])
    assert result.assignments.columns == ["shop", "day", "node", "community"]


def test_columns_are_checked_at_once_and_groups_when_computed(spark):
    frame = pd.DataFrame({"g": [1, 1, 2, 2], "source": [1, 2, 3, 4], "target": [2.0, 3.0, None, 5.0]})
    with pytest.raises(ValueError, match=r"'source' \(bigint\) and 'target' \(double\) differ in type"):
        zyrt.spark.detect_groups(spark.createDataFrame(frame), "g")
    frame["source"] = frame["source"].astype(float)
    result = zyrt.spark.detect_groups(spark.createDataFrame(frame), "g")
    with pytest.raises(Exception, match=r"group g=2: the DataFrame's column 'target' has 1 missing values"):
        result.summary.collect()


def test_weights_give_what_the_pandas_path_gives(spark):
    frame = shops_and_days().assign(calls=lambda rows: np.random.default_rng(3).integers(0, 4, len(rows)))
    # Weight 0 leaves a group without edges, and its modularity NaN, which
    # compares unequal: not so for the groups that are one row (a self-loop).
    frame.loc[(frame["day"] == "d0") & (frame["shop"] == 0), "calls"] = 2
    table = spark.createDataFrame(
        spark.sparkContext.parallelize(frame.to_dict("records"), 4),
        "shop long, day string, u string, v string, calls long",
    )
    result = zyrt.spark.detect_groups(table, ["shop", "day"], source="u", target="v", weight="calls")
    computed = zyrt.GroupResult(*(collected(table) for table in result))
    expected = zyrt.detect_groups(frame, ["shop", "day"], source="u", target="v", weight="calls")
    assert_same_groups(computed, expected, ["shop", "day"])
    unweighted = zyrt.detect_groups(frame.drop(columns="calls"), ["shop", "day"], source="u", target="v")
    assert not expected.summary.equals(unweighted.summary)
