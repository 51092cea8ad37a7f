"""zyrt.dask.detect_groups() on a local cluster of two worker processes: every
group gets what zyrt.detect_groups() gives it in pandas."""

import numpy as np
import pandas as pd
import pytest

# An optional extra: `make test`'s environment has it, the wheels' test extra
# does not.
pytest.importorskip("distributed", reason="zyrt[dask] is not installed")

import dask
import dask.dataframe as dd
from distributed import Client, LocalCluster

import zyrt
import zyrt.dask
from group_reference import assert_same_groups, random_edge_rows


@pytest.fixture(scope="module")
def client():
    with (
        LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0") as cluster,
        Client(cluster) as client,
    ):
        yield client


def shops_and_days(groups=40):
    """Two keys, a text one with missing values; int labels; the groups'
    rows interleaved, so that a shuffle meets every group in several
    partitions."""
    rows = random_edge_rows(11, groups=groups)
    return pd.DataFrame(
        {
            "shop": [g % 3 for g, _, _ in rows],
            "day": [None if g % 7 == 3 else f"d{g // 3}" for g, _, _ in rows],
            "source": [u for _, u, _ in rows],
            "target": [v for _, _, v in rows],
        }
    )


@pytest.mark.parametrize(
    ("partitions", "shuffle"),
    [(5, "p2p"), (5, "disk"), (60, "p2p")],
    # the shuffle on disk does not keep the rows in order
    ids=["5 partitions", "5 partitions shuffled on disk", "more partitions than groups"],
)
def test_every_group_is_what_the_pandas_path_gives(client, partitions, shuffle):
    frame = shops_and_days()
    with dask.config.set({"dataframe.shuffle.method": shuffle}):
        result = zyrt.dask.detect_groups(dd.from_pandas(frame, npartitions=partitions), ["shop", "day"], threads=2)
        assignments, summary = dask.compute(result.assignments, result.summary)
    expected = zyrt.detect_groups(frame, ["shop", "day"])
    assert_same_groups(zyrt.GroupResult(assignments, summary), expected, ["shop", "day"])
    assert list(assignments.columns) == ["shop", "day", "node", "community"]


def test_an_empty_frame_has_no_groups(client):
    frame = shops_and_days().iloc[:0]
    assignments = zyrt.dask.detect_groups(dd.from_pandas(frame, npartitions=1), ["shop", "day"]).assignments.compute()
    assert assignments.empty and list(assignments.columns) == ["shop", "day", "node", "community"]


def test_columns_are_checked_at_once_and_groups_when_computed(client):
    frame = shops_and_days(groups=6).assign(weight=1.0)
    with pytest.raises(ValueError, match="by: the DataFrame has no column 'when'"):
        zyrt.dask.detect_groups(dd.from_pandas(frame, npartitions=2), "when")
    with pytest.warns(zyrt.WeightsIgnoredWarning, match=r"other columns \['day', 'weight'\]"):
        zyrt.dask.detect_groups(dd.from_pandas(frame, npartitions=2), "shop")
    frame.loc[frame.index[frame["shop"] == 1][-1], "target"] = np.nan
    result = zyrt.dask.detect_groups(dd.from_pandas(frame[["shop", "source", "target"]], npartitions=2), "shop")
    with pytest.raises(ValueError, match=r"^group shop=1: the DataFrame's column 'target' has 1 missing values"):
        result.summary.compute()


def test_weights_give_what_the_pandas_path_gives(client):
    frame = shops_and_days().assign(calls=lambda rows: np.random.default_rng(3).integers(0, 4, len(rows)))
    # Weight 0 leaves a group without edges, and its modularity NaN, which
    # compares unequal: not so for the groups that are one row (a self-loop).
    frame.loc[(frame["day"] == "d0") & (frame["shop"] == 0), "calls"] = 2
    result = zyrt.dask.detect_groups(dd.from_pandas(frame, npartitions=5), ["shop", "day"], weight="calls")
    assignments, summary = dask.compute(result.assignments, result.summary)
    expected = zyrt.detect_groups(frame, ["shop", "day"], weight="calls")
    assert_same_groups(zyrt.GroupResult(assignments, summary), expected, ["shop", "day"])
    assert not expected.summary.equals(zyrt.detect_groups(frame.drop(columns="calls"), ["shop", "day"]).summary)
    frame.loc[frame.index[-1], "calls"] = -1
    result = zyrt.dask.detect_groups(dd.from_pandas(frame, npartitions=5), ["shop", "day"], weight="calls")
    with pytest.raises(ValueError, match=r"^group shop=.*: the weights: the weight of edge \d+, -1, is negative"):
        result.summary.compute()
