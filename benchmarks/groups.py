"""Many graphs: zyrt.detect_groups() against a Python loop over zyrt.detect(),
and zyrt.dask.detect_groups() on a local Dask cluster against the same on one
process, each way in a process of its own (prints JSON).

    python groups.py WORKLOAD WAY GRAPHS REPEATS

Workloads: "small" (graphs of 1,000 edges, 10,000 of them in a full run) and
"large" (graphs of 1,000,000 edges, 100 of them). Every graph is a planted
partition (communities of 20 and 100 nodes, 80% of the edges inside them),
with its own ids from 0; the table has the columns graph (int64), source
and target (int32), the rows of a graph together. Ways:
  detect_groups  zyrt.detect_groups(table, "graph") at its default threads
  loop           for each group of table.groupby("graph"): zyrt.detect() at
                 its default threads, the same two tables built from the
                 Partitions (to_pandas() and a summary row)
  dask           zyrt.dask.detect_groups() on a LocalCluster of 4 worker
                 processes of one task thread each, each task on 2 threads:
                 the table generated on the workers and persisted first,
                 then both tables computed to the client
Seconds are the median of REPEATS runs of the way alone (the table made
beforehand); every way reports a digest of its results, the same for all.
"""

from __future__ import annotations

import hashlib
import json
import statistics
import sys
import time
from dataclasses import dataclass
from pathlib import Path

import numpy as np

import child

HERE = Path(__file__).resolve().parent
WAYS = ("detect_groups", "loop", "dask")
DASK_WORKERS, DASK_TASK_THREADS = 4, 2
GIB = 1 << 30


@dataclass(frozen=True)
class Workload:
    edges: int  # per graph
    nodes: int  # per graph
    community: int  # nodes per planted community
    graphs_per_partition: int  # of the Dask table


WORKLOADS = {
    "small": Workload(1_000, 200, 20, 500),
    "large": Workload(1_000_000, 100_000, 100, 4),
}


def graphs_table(workload: Workload, first: int, count: int):
    """Graphs first .. first + count - 1, each from its own seed, as a pandas
    DataFrame (graph, source, target)."""
    import pandas as pd

    parts = []
    for graph in range(first, first + count):
        rng = np.random.default_rng([7, graph])
        u = rng.integers(0, workload.nodes, workload.edges)
        inside = rng.random(workload.edges) < 0.8
        same = np.minimum(
            u // workload.community * workload.community + rng.integers(0, workload.community, u.size),
            workload.nodes - 1,
        )
        v = np.where(inside, same, rng.integers(0, workload.nodes, workload.edges))
        parts.append((u.astype(np.int32), v.astype(np.int32)))
    return pd.DataFrame(
        {
            "graph": np.repeat(np.arange(first, first + count, dtype=np.int64), workload.edges),
            "source": np.concatenate([u for u, _ in parts]) if parts else np.empty(0, np.int32),
            "target": np.concatenate([v for _, v in parts]) if parts else np.empty(0, np.int32),
        }
    )


def digest(assignments, summary) -> str:
    """The results whatever the order of the groups: the groups by key, each
    with its rows in order."""
    assignments = assignments.sort_values("graph", kind="stable")
    summary = summary.sort_values("graph", kind="stable")
    hashed = hashlib.sha256()
    for values in (
        assignments["graph"], assignments["node"], assignments["community"],
        summary["graph"], summary["nodes"], summary["edges"], summary["communities"],
    ):  # fmt: skip
        hashed.update(np.ascontiguousarray(values.to_numpy(), dtype=np.int64).tobytes())
    hashed.update(np.ascontiguousarray(summary["modularity"].to_numpy(), dtype=np.float64).tobytes())
    return hashed.hexdigest()[:16]


def by_detect_groups(table):
    import zyrt

    result = zyrt.detect_groups(table, "graph")
    return result.assignments, result.summary


def by_loop(table):
    """What a user writes without detect_groups."""
    import pandas as pd

    import zyrt

    assignments, summary = [], []
    for graph, rows in table.groupby("graph", sort=False):
        partition = zyrt.detect(rows[["source", "target"]])
        assignments.append(partition.to_pandas().assign(graph=graph))
        summary.append((graph, len(partition.labels), len(rows), len(partition), partition.modularity))
    columns = ["graph", "nodes", "edges", "communities", "modularity"]
    return pd.concat(assignments, ignore_index=True), pd.DataFrame(summary, columns=columns)


def worker(workload_name: str, way: str, graphs: int, repeats: int) -> dict:
    workload = WORKLOADS[workload_name]
    if way == "dask":
        return dask_worker(workload, graphs, repeats)
    table = graphs_table(workload, 0, graphs)
    run = by_detect_groups if way == "detect_groups" else by_loop
    seconds = []
    for _ in range(repeats):
        started = time.perf_counter()
        assignments, summary = run(table)
        seconds.append(time.perf_counter() - started)
    return {"seconds": statistics.median(seconds), "runs": seconds, "digest": digest(assignments, summary)}


def dask_worker(workload: Workload, graphs: int, repeats: int) -> dict:
    import dask
    import dask.dataframe as dd
    from distributed import Client, LocalCluster, wait

    import zyrt.dask

    starts = list(range(0, graphs, workload.graphs_per_partition))
    with (
        LocalCluster(
            n_workers=DASK_WORKERS,
            threads_per_worker=1,
            processes=True,
            memory_limit="4GiB",
            dashboard_address=":0",
        ) as cluster,
        Client(cluster),
    ):
        table = dd.from_map(
            lambda first: graphs_table(workload, first, min(workload.graphs_per_partition, graphs - first)),
            starts,
            meta=graphs_table(workload, 0, 0),
        ).persist()
        wait(table)
        seconds = []
        for _ in range(repeats):
            started = time.perf_counter()
            result = zyrt.dask.detect_groups(table, "graph", threads=DASK_TASK_THREADS)
            assignments, summary = dask.compute(result.assignments, result.summary)
            seconds.append(time.perf_counter() - started)
    return {
        "seconds": statistics.median(seconds),
        "runs": seconds,
        "digest": digest(assignments, summary),
        "cluster": f"{DASK_WORKERS} worker processes, {DASK_TASK_THREADS} threads per task",
        "partitions": len(starts),
    }


def measure(workload_name: str, graphs: int, repeats: dict[str, int], memory_limit: int) -> dict:
    """Every way on the workload, each in its own process, with graphs and
    edges per second and whether all gave the same results."""
    workload = WORKLOADS[workload_name]
    rows = {}
    for way in WAYS:
        finished = child.run(
            [sys.executable, str(HERE / "groups.py"), workload_name, way, str(graphs), str(repeats[way])],
            env=child.environment(threads_pinned=False),
            memory_limit=memory_limit,
        )
        if not finished.ok:
            rows[way] = {"error": finished.failure()}
            continue
        row = json.loads(finished.stdout)
        row["graphs_per_s"] = graphs / row["seconds"]
        row["edges_per_s"] = graphs * workload.edges / row["seconds"]
        row["process_peak_bytes"] = finished.peak_bytes
        rows[way] = row
    digests = {row["digest"] for row in rows.values() if "digest" in row}
    return {
        "graphs": graphs,
        "edges_per_graph": workload.edges,
        "ways": rows,
        "same_results": len(digests) == 1 and len(rows) == len(WAYS) and all("digest" in row for row in rows.values()),
    }


if __name__ == "__main__":
    name, way, count, repeat_count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    print(json.dumps(worker(name, way, count, repeat_count)))
