"""The benchmark family: every shape of graphs.FAMILY (drawn with replacement:
repeated pairs, self-loops, hubs, ties, scattered ids) at 2M and 20M edges,
each shape measured for every target, its ways of running interleaved round
by round so that they see the machine alike.

Ways of running, each a process of its own (paths.py) per round:
  detect         zyrt.detect(int32 array) at its default thread count
  detect-1, -N   the same on 1 and on N threads (N: the usable cores)
  native-1, -N   zyrt._native.Model(n, int32 array).detect(): construction and
                 propagation timed apart, on 1 and on N threads
  core-list      _zyrt_core.ZYRT_Core(n, list).fit_predict() from a list
  baseline       the same in another build's interpreter, when one is given
  igraph-int32   igraph's label propagation, its graph from the same array
  igraph-list    the same from the same list (on the planted and power-law
                 shapes, where a target reads it)
and once per shape the native profile on N threads, which describes the
propagation's schedule (levels, their widths, the entries read alone).
At 20M edges the command runs too, one thread and its default, beside
networkit PLP with its own reader.
"""

from __future__ import annotations

import functools
import json
import statistics
import sys
from dataclasses import dataclass
from pathlib import Path

import numpy as np

import child
import command
import graphs
import shapes

HERE = Path(__file__).resolve().parent
GIB = 1 << 30
# igraph's propagation counts where it finishes within this.
PEER_TIMEOUT_S = 600.0
OUR_TIMEOUT_S = 1800.0
# The shapes whose targets compare the path from a list with igraph's.
LIST_SHAPES = {"planted-small", "planted-large", "power-law-0.75", "power-law-0.5"}


@dataclass(frozen=True)
class Size:
    key: str
    edges: int
    rounds: int  # interleaved rounds of every way
    command: bool  # the command and networkit PLP on this size's files


FULL_SIZES = (Size("2M", 2_000_000, 3, False), Size("20M", 20_000_000, 1, True))
QUICK_SIZES = (Size("200k", 200_000, 3, False),)


def run_path(
    path: str,
    raw: Path,
    folder: Path,
    *,
    python: str = sys.executable,
    repeats: int = 1,
    threads: int | None = None,
    timeout: float | None = None,
    memory_limit: int | None = None,
) -> tuple[dict, np.ndarray | None]:
    """One paths.py process: its JSON row (or the failure) and the membership."""
    membership_path = folder / f"{raw.stem}.{path}.membership"
    argv = [python, str(HERE / "paths.py"), path, str(raw), str(repeats), str(membership_path)]
    if threads is not None:
        argv += ["--threads", str(threads)]
    finished = child.run(
        argv,
        env=child.environment(threads_pinned=path.startswith("igraph")),
        timeout=timeout,
        memory_limit=memory_limit,
    )
    if not finished.ok:
        membership_path.unlink(missing_ok=True)
        return {"path": path, "error": finished.failure(), "timed_out": finished.timed_out}, None
    membership = np.fromfile(membership_path, dtype=np.int32)
    membership_path.unlink()
    row = json.loads(finished.stdout)
    row["process_peak_bytes"] = finished.peak_bytes
    return row, membership


@dataclass(frozen=True)
class Way:
    key: str
    path: str
    threads: int | None = None
    baseline: bool = False
    peer: bool = False


def ways(shape: str, cores: int, baseline: bool) -> list[Way]:
    found = [
        Way("detect", "detect-int32"),
        Way("detect-1", "detect-int32", 1),
        Way(f"detect-{cores}", "detect-int32", cores),
        Way("native-1", "native-int32", 1),
        Way(f"native-{cores}", "native-int32", cores),
        Way("core-list", "core-list"),
        Way("igraph-int32", "igraph-lpa-int32", peer=True),
    ]
    if baseline:
        found.append(Way("baseline", "core-list", baseline=True))
    if shape in LIST_SHAPES:
        found.append(Way("igraph-list", "igraph-lpa-list", peer=True))
    return found


def describe(raw: Path) -> dict:
    """Nodes, pairs, distinct pairs, self-loops and the largest degree."""
    nodes, edges = graphs.read_raw(raw)
    low = np.minimum(edges[:, 0], edges[:, 1]).astype(np.int64)
    high = np.maximum(edges[:, 0], edges[:, 1]).astype(np.int64)
    degree = np.bincount(edges[:, 0], minlength=nodes) + np.bincount(edges[:, 1], minlength=nodes)
    return {
        "nodes": nodes,
        "edges": len(edges),
        "distinct_pairs": int(np.unique(low * nodes + high).size),
        "self_loops": int((low == high).sum()),
        "max_degree": int(degree.max()) if nodes else 0,
    }


def medians(rows: list[dict]) -> dict:
    """The rounds of one way: median times (and the first failure, if any)."""
    failed = [row for row in rows if "error" in row]
    if failed:
        return dict(failed[0], runs=len(rows))
    found = {"runs": len(rows), "end_to_end_s": statistics.median(row["end_to_end_s"] for row in rows)}
    builds = [row["build_s"] for row in rows if row.get("build_s") is not None]
    if builds:
        found["build_s"] = statistics.median(builds)
        found["after_build_s"] = statistics.median(row["end_to_end_s"] - row["build_s"] for row in rows)
    found["peak_bytes"] = max(row.get("peak_bytes", 0) for row in rows)
    return found


def measure_shape(raw: Path, shape: str, size: Size, folder: Path, baseline_python: str | None) -> dict:
    cores = len(child.usable_cpus())
    plan = ways(shape, cores, baseline_python is not None)
    memory_limit = shapes.memory_limit_for(12 * GIB)
    collected: dict[str, list[dict]] = {way.key: [] for way in plan}
    for _ in range(size.rounds):
        for way in plan:
            if any("error" in row for row in collected[way.key]):
                continue  # failed or too slow once: not again
            row, _ = run_path(
                way.path,
                raw,
                folder,
                python=baseline_python if way.baseline else sys.executable,
                threads=way.threads,
                timeout=PEER_TIMEOUT_S if way.peer else OUR_TIMEOUT_S,
                memory_limit=memory_limit,
            )
            collected[way.key].append(row)
    return {key: medians(rows) for key, rows in collected.items()}


def schedule_of(profile_binary: Path, raw: Path, threads: int) -> dict | None:
    if not profile_binary.exists():
        return None
    finished = child.run([str(profile_binary), str(raw), "1", "--threads", str(threads), "--no-map"], timeout=1800)
    if not finished.ok:
        return {"error": finished.failure()}
    return json.loads(finished.stdout).get("schedule")


def command_runs(graph: graphs.Graph, tsv: Path, out: Path, found) -> dict:
    """The command on one thread and at its default, networkit PLP likewise, once each."""
    return {
        "ours": {
            "1": command.ours(tsv, out, 1, found, threads=1, with_stages=False),
            "default": command.ours(tsv, out, 1, found, with_stages=False),
        },
        "networkit": {
            "1": command.networkit(tsv, out, 1, threads=1),
            "default": command.networkit(tsv, out, 1),
        },
    }


def construction_probe(cache, key: str, make, rounds: int, baseline_python: str | None) -> dict:
    """One-thread construction on one graph: the native module from an int32
    array, and _zyrt_core from a list (beside the baseline's, when given)."""
    graph, raw = cache.graph(key, make)
    entry = describe(raw)
    entry["name"] = graph.name
    plan = [Way("native-1", "native-int32", 1), Way("core-list", "core-list")]
    if baseline_python:
        plan.append(Way("baseline", "core-list", baseline=True))
    collected: dict[str, list[dict]] = {way.key: [] for way in plan}
    for _ in range(rounds):
        for way in plan:
            python = baseline_python if way.baseline else sys.executable
            collected[way.key].append(run_path(way.path, raw, cache.folder, python=python, threads=way.threads)[0])
    entry["ways"] = {key: medians(rows) for key, rows in collected.items()}
    return entry


def section(
    cache,
    results: dict,
    quick: bool,
    baseline_python: str | None,
    profile_binary: Path,
    found,
    five_million: tuple[str, object],
    size_keys: list[str] | None = None,
) -> None:
    """Every shape at each size (size_keys: some of FULL_SIZES' keys; all when None)."""
    cores = len(child.usable_cpus())
    results["family"] = {}
    if not quick:
        key, make = five_million
        probe = construction_probe(cache, key, make, 3, baseline_python)
        results["family"]["5M"] = {"planted": probe}
        built = probe["ways"]["native-1"].get("build_s")
        print(
            f"\n== one-thread construction at {probe['edges']:,} edges ({probe['name']}): "
            + (f"{built:.3f} s, {built / probe['edges'] * 1e9:.0f} ns per edge" if built else "failed")
            + " (zyrt._native.Model from an int32 array, threads=1) =="
        )
    sizes = QUICK_SIZES if quick else FULL_SIZES
    if size_keys is not None and not quick:
        sizes = tuple(size for size in FULL_SIZES if size.key in size_keys)
    for size in sizes:
        entries = results["family"][size.key] = {}
        print(
            f"\n== family at {size.edges:,} pairs: {size.rounds} interleaved round(s) of every way; "
            f"{cores} usable cores =="
        )
        print(
            f"{'shape':16s} {'distinct':>9s} {'loops':>6s} {'igraph s':>9s} {'detect s':>9s} {'x igraph':>8s} "
            f"{'build 1t':>8s} {'ns/edge':>7s} {'x base':>6s} {'detect 1/N':>10s} {'prop 1/N':>8s} "
            f"{'alone':>6s} {'levels':>6s}"
        )
        for shape, make_shape in graphs.FAMILY:
            make = functools.partial(make_shape, size.edges)
            graph, raw = cache.graph(f"family-{shape}-{size.key}", make)
            entry = describe(raw)
            entry["name"] = graph.name
            entry["ways"] = measure_shape(raw, shape, size, cache.folder, baseline_python)
            entry["schedule"] = schedule_of(profile_binary, raw, cores)
            if size.command:
                _, _, tsv = cache.edge_file(f"family-{shape}-{size.key}", make)
                out = cache.folder / "out"
                out.mkdir(exist_ok=True)
                entry["command"] = command_runs(graph, tsv, out / f"family-{shape}.tsv", found)
                tsv.unlink()  # hundreds of MB each; made again when needed
            entry["cores"] = cores
            entry["figures"] = figures(entry, cores)
            entries[shape] = entry
            print_row(shape, entry)
            sys.stdout.flush()


def _ratio(ours: float | None, theirs: float | None) -> float | None:
    return ours / theirs if ours is not None and theirs else None


def figures(entry: dict, cores: int) -> dict:
    """The ratios that the targets read, from one shape's entry."""
    ways = entry["ways"]

    def get(way: str, field: str = "end_to_end_s") -> float | None:
        return ways.get(way, {}).get(field)

    return {
        "detect_x_igraph": _ratio(get("detect"), get("igraph-int32")),
        "core_list_x_igraph_list": _ratio(get("core-list"), get("igraph-list")),
        "construct_x_baseline": _ratio(get("core-list", "build_s"), get("baseline", "build_s")),
        "construct_ns_per_edge": _ratio(get("native-1", "build_s"), entry["edges"] / 1e9),
        "detect_speedup": _ratio(get("detect-1"), get(f"detect-{cores}")),
        "propagate_speedup": _ratio(get("native-1", "after_build_s"), get(f"native-{cores}", "after_build_s")),
        "construct_speedup": _ratio(get("native-1", "build_s"), get(f"native-{cores}", "build_s")),
    }


def print_row(shape: str, entry: dict) -> None:
    found = entry["figures"]
    ways = entry["ways"]

    def cell(value: float | None, width: int, digits: int = 2) -> str:
        return f"{value:{width}.{digits}f}" if value is not None else f"{'-':>{width}s}"

    peer = ways.get("igraph-int32", {})
    peer_cell = cell(peer.get("end_to_end_s"), 9) if "error" not in peer else f"{'>10 min':>9s}"
    schedule = entry.get("schedule") or {}
    print(
        f"{shape:16s} {entry['distinct_pairs']:9,d} {entry['self_loops']:6,d} {peer_cell} "
        f"{cell(ways['detect'].get('end_to_end_s'), 9, 3)} {cell(found['detect_x_igraph'], 8)} "
        f"{cell(ways['native-1'].get('build_s'), 8, 3)} {cell(found['construct_ns_per_edge'], 7, 0)} "
        f"{cell(found['construct_x_baseline'], 6)} {cell(found['detect_speedup'], 10)} "
        f"{cell(found['propagate_speedup'], 8)} {cell(schedule.get('serial_read_share'), 6)} "
        f"{schedule.get('levels', '-')!s:>6s}"
    )
    for way, row in ways.items():
        if "error" in row:
            print(f"    {way}: {row['error']}")
