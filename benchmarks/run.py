"""Benchmarks zyrt against the community detection tools users would pick,
side by side in one run, on the same deterministically generated graphs.

    python benchmarks/run.py [--quick] [--only SECTION,...] [--baseline-python PY] [--out DIR]

Sections, in the order they run (--only picks some):
  tools    every tool from a Python edge list, per graph (headline, power-law,
           grid, a size series), with the native profile (core_profile)
  paths    the ways of calling zyrt from Python data on the headline graph
           (detect from int32 and int64 arrays and from a list, _zyrt_core
           from a list, the package's native module where it exists) against
           igraph's label propagation built from the same data; the peak
           memory of detect(int32 array) counting the caller's array
  command  the zyrt command, file to written result, against networkit PLP
           with its own reader and writer, pinned to one thread and at its
           default; peak resident memory and the time of each stage
  family   the family of shapes drawn with replacement (repeated pairs,
           self-loops, hubs, ties, scattered ids) at 2M and 20M edges, every
           target per shape (see family.py); one-thread construction at 5M
  shapes   native profile of a long path (ties) and a clique (dense lists)
  huge     a graph of very many nodes and few edges, under a memory limit
  threads  thread scaling 1, 2, 4, 8 on all the cores and on two
  groups   many graphs: zyrt.detect_groups against a Python loop over
           zyrt.detect, and on a local Dask cluster against the same on one
           process (benchmarks/groups.py); also written to DIR/groups.json
BASELINE's build (--baseline-python) runs as one more tool in the tools
section and beside _zyrt_core's construction in the family section.
Each section that the zyrt under test cannot run (no thread count to ask
for, no native module) says so instead of failing. Prints a table per
section and the issues' targets with whether they hold; writes
DIR/results.json (after every section) and the plots. DIR is
benchmarks/results, or build/bench-quick with --quick, so that a quick run
leaves the committed figures alone.
"""

from __future__ import annotations

import argparse
import functools
import json
import os
import platform
import subprocess
import sys
import time
from array import array
from dataclasses import dataclass, replace
from pathlib import Path

import igraph
import numpy as np

import child
import command
import family
import features as features_module
import graphs
import groups
import plots
import shapes
import targets as targets_module
import threads

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
PEERS = ["igraph-lpa", "igraph-louvain", "networkit-plp", "networkit-plm", "networkx-lpa"]
HEADLINE = "headline"
# networkx's pure-Python propagation takes minutes beyond this many edges.
NETWORKX_MAX_EDGES = 1_000_000
# On the grid, where every vote ties, igraph's propagation takes minutes too.
SKIPPED = {"grid": {"igraph-lpa", "networkx-lpa"}}
# A quick run leaves out igraph's multilevel where it takes the better part of a minute.
QUICK_SKIPPED = {"power-law": {"igraph-louvain"}, "grid": {"igraph-louvain"}}
# networkit as its users run it, at its default thread count, beside the pinned
# rows: on the headline and the largest graph.
AT_DEFAULT_THREADS = {"headline", "series-20000000"}
SECTIONS = ("tools", "paths", "command", "family", "shapes", "huge", "threads", "groups")
GIB = 1 << 30


@dataclass(frozen=True)
class Sizes:
    """What a run measures besides the tools' tables; a quick run shrinks it."""

    path_repeats: int  # repeats of each path from Python data, on the headline
    large_file: bool  # the 20M-edge graph: its command file, detect's peak, its thread scaling
    path_nodes: int  # the tie-heavy path
    clique_nodes: int  # the dense clique
    huge_nodes: int  # very many nodes, few edges
    huge_limit_gib: float  # address-space limit of each such run (at most half the free memory)
    huge_timeout_s: float
    group_graphs: dict[str, int]  # how many graphs of each workload of the groups section


FULL = Sizes(5, True, 10_000_000, 3000, 100_000_000, 12.0, 1200.0, {"small": 10_000, "large": 100})
QUICK = Sizes(3, False, 1_000_000, 1000, 10_000_000, 3.0, 300.0, {"small": 2_000, "large": 8})


def make_headline() -> graphs.Graph:
    return graphs.planted_partition(200_000, 2_000_000, seed=1)


def make_five_million() -> graphs.Graph:
    """The planted file of the issue on one-thread speed: groups of 120, a fifth of the edges across."""
    return graphs.planted_partition(500_000, 5_000_000, community_size=120, mixing=0.2, seed=3)


def make_twenty_million() -> graphs.Graph:
    return graphs.planted_partition(2_000_000, 20_000_000, seed=2)


def graph_plan(quick: bool) -> list[tuple[str, callable]]:
    """(key, generator) pairs: the headline, the other families, the size series."""
    plan = [
        (HEADLINE, make_headline),
        ("power-law", lambda: graphs.preferential_attachment(200_000, 10, seed=1)),
        ("grid", lambda: graphs.grid(1000, 1000)),
    ]
    sizes = (
        [10_000, 100_000, 1_000_000]
        if quick
        else [10_000, 30_000, 100_000, 300_000, 1_000_000, 3_000_000, 10_000_000, 20_000_000]
    )
    for edges in sizes:
        plan.append((f"series-{edges}", lambda edges=edges: graphs.planted_partition(edges // 10, edges, seed=2)))
    return plan


def repeats_for(edges: int, quick: bool) -> int:
    if quick:
        return 3 if edges <= 1_000_000 else 1
    return 5 if edges <= 1_000_000 else 3


def measure(python: str, tool: str, raw: Path, repeats: int, folder: Path) -> tuple[dict, list[int]]:
    membership_path = folder / f"{raw.stem}.{tool}.membership"
    # peers stay on one thread, but for those measured at their default too
    environment = child.environment(threads_pinned=not tool.endswith("-default"))
    done = subprocess.run(
        [
            python,
            str(HERE / "measure.py"),
            tool.removesuffix("-baseline"),
            str(raw),
            str(repeats),
            str(membership_path),
        ],
        check=True,
        capture_output=True,
        text=True,
        env=environment,
    )
    result = json.loads(done.stdout)
    result["tool"] = tool
    membership = array("i")
    membership.frombytes(membership_path.read_bytes())
    membership_path.unlink()
    return result, list(membership)


def quality(graph: graphs.Graph, ig_graph: igraph.Graph, membership: list[int]) -> dict:
    found = {"communities": len(set(membership)), "modularity": ig_graph.modularity(membership)}
    if graph.truth is not None:
        found["nmi"] = igraph.compare_communities(graph.truth.tolist(), membership, method="nmi")
    return found


def print_table(key: str, graph: graphs.Graph, rows: list[dict], native: dict | None) -> None:
    print(f"\n== {key}: {graph.name}, {graph.edges:,} edges ==")
    print(
        f"{'tool':21s} {'build s':>9s} {'run s':>9s} {'end-to-end s':>13s} {'x zyrt':>8s} "
        f"{'peak MiB':>9s} {'B/edge':>7s} {'communities':>11s} {'modularity':>10s} {'NMI':>6s}"
    )
    for row in rows:
        nmi = f"{row['nmi']:.3f}" if "nmi" in row else "-"
        per_edge = f"{row['structure_bytes'] / graph.edges:.0f}" if row.get("structure_bytes") else "-"
        print(
            f"{row['tool']:21s} {row['build_s']:9.3f} {row['run_s']:9.3f} {row['end_to_end_s']:13.3f} "
            f"{row['ratio_to_zyrt']:8.2f} {row['peak_mib']:9.1f} {per_edge:>7s} {row['communities']:11d} "
            f"{row['modularity']:10.4f} {nmi:>6s}"
        )
    print_native(native)


def print_native(native: dict | None, label: str = "zyrt native") -> None:
    if not native:
        return
    if "error" in native:
        print(f"{label}: {native['error']}")
        return
    print(
        f"{label}: construction {native.get('construct_s', 0):.3f} s, fit_predict "
        f"{native.get('fit_predict_s', 0):.3f} s, {native.get('sweeps')} sweeps, "
        f"{native.get('ns_per_entry_sweep', 0):.1f} ns per adjacency entry per sweep, "
        f"model {native.get('model_bytes_per_edge', 0):.1f} bytes per edge"
    )


def tools_section(args, cache: graphs.Cache, results: dict) -> None:
    for key, make in graph_plan(args.quick):
        graph, raw = cache.graph(key, make)
        ig_graph = igraph.Graph(n=graph.nodes, edges=np.column_stack((graph.u, graph.v)).tolist())
        repeats = repeats_for(graph.edges, args.quick)
        tools = (
            ["zyrt"]
            + (["zyrt-baseline"] if args.baseline_python else [])
            + PEERS
            + (["networkit-plp-default"] if key in AT_DEFAULT_THREADS else [])
        )
        rows = []
        for tool in tools:
            skipped = SKIPPED.get(key, set()) | (QUICK_SKIPPED.get(key, set()) if args.quick else set())
            if tool in skipped or (tool == "networkx-lpa" and graph.edges > NETWORKX_MAX_EDGES):
                continue
            python = args.baseline_python if tool == "zyrt-baseline" else sys.executable
            row, membership = measure(python, tool, raw, repeats if tool != "networkx-lpa" else 1, cache.folder)
            row.update(quality(graph, ig_graph, membership))
            rows.append(row)
        ours = rows[0]["end_to_end_s"]
        for row in rows:
            row["ratio_to_zyrt"] = row["end_to_end_s"] / ours
        native = shapes.profile(args.profile_binary, raw, repeats)
        results["graphs"][key] = {
            "name": graph.name,
            "family": graph.family,
            "nodes": graph.nodes,
            "edges": graph.edges,
            "repeats": repeats,
            "tools": rows,
            "native": native,
        }
        print_table(key, graph, rows, native)
        sys.stdout.flush()
    series = sorted(
        (entry["edges"], entry["native"]["construct_s"])
        for key, entry in results["graphs"].items()
        if key.startswith("series-") and (entry.get("native") or {}).get("construct_s")
    )
    if series:
        print(
            "\nzyrt native construction, ns per edge by size: "
            + ", ".join(f"{edges:,}: {seconds / edges * 1e9:.0f}" for edges, seconds in series)
        )


# The paths section: (path, label, the igraph path built from the same data).
PATHS = [
    ("detect-int32", "zyrt.detect(int32 array)", "igraph-lpa-int32"),
    ("detect-int64", "zyrt.detect(int64 array)", "igraph-lpa-int64"),
    ("detect-list", "zyrt.detect(list of int pairs)", "igraph-lpa-list"),
    ("core-list", "_zyrt_core.ZYRT_Core(n, list).fit_predict()", "igraph-lpa-list"),
    ("native-int32", "zyrt._native.Model(n, int32 array).detect()", "igraph-lpa-int32"),
    ("igraph-lpa-list", "igraph LPA, graph from the list", None),
    ("igraph-lpa-int32", "igraph LPA, graph from the int32 array", None),
    ("igraph-lpa-int64", "igraph LPA, graph from the int64 array", None),
]


def run_path(path: str, raw: Path, repeats: int, folder: Path) -> tuple[dict, np.ndarray | None]:
    return family.run_path(path, raw, folder, repeats=repeats)


def same_partition(first: np.ndarray, second: np.ndarray) -> bool:
    """Whether two memberships group the nodes alike (community numbers aside),
    over the nodes that both name (-1: a node that no edge names)."""
    named = (first >= 0) & (second >= 0)
    pairs = np.unique(np.column_stack((first[named], second[named])), axis=0)
    return len(pairs) == len(np.unique(pairs[:, 0])) == len(np.unique(pairs[:, 1]))


def paths_section(args, cache: graphs.Cache, results: dict, found: features_module.Features) -> None:
    graph, raw = cache.graph(HEADLINE, make_headline)
    repeats = args.sizes.path_repeats
    rows, memberships = {}, {}
    for path, label, _ in PATHS:
        if path == "native-int32" and not found.native_model:
            continue
        row, membership = run_path(path, raw, repeats, cache.folder)
        row["label"] = label
        rows[path] = row
        if membership is not None and membership.size and not path.startswith("igraph"):
            memberships[path] = membership
    for path, _, peer in PATHS:
        if path in rows and peer and "end_to_end_s" in rows[path] and "end_to_end_s" in rows.get(peer, {}):
            rows[path]["ratio"] = rows[path]["end_to_end_s"] / rows[peer]["end_to_end_s"]
            rows[path]["peer"] = peer
    # detect numbers the nodes by first appearance, so its partition is compared
    # with detect's from the other data forms; the native module keeps the ids.
    agree = {}
    for path, reference in (
        ("detect-int64", "detect-int32"),
        ("detect-list", "detect-int32"),
        ("native-int32", "core-list"),
    ):
        if path in memberships and reference in memberships:
            agree[f"{path} = {reference}"] = bool(same_partition(memberships[reference], memberships[path]))
    entry = {
        "name": graph.name,
        "edges": graph.edges,
        "repeats": repeats,
        "rows": rows,
        "same_partition": agree,
        "zyrt_threads": "its default thread count" if found.detect_threads else "one thread (none to ask for)",
    }
    results["paths"] = {"headline": entry}

    print(f"\n== paths from Python data: {graph.name}, {graph.edges:,} edges; zyrt at {entry['zyrt_threads']} ==")
    print(
        f"{'path':48s} {'build s':>8s} {'end-to-end s':>13s} {'x igraph LPA':>13s} {'peak MiB':>9s} "
        f"{'peak B/edge':>12s}"
    )
    for row in rows.values():
        if "error" in row:
            print(f"{row['label']:48s} failed: {row['error']}")
            continue
        build = f"{row['build_s']:.3f}" if row.get("build_s") is not None else "-"
        ratio = f"{row['ratio']:.2f}" if "ratio" in row else "-"
        print(
            f"{row['label']:48s} {build:>8s} {row['end_to_end_s']:13.3f} {ratio:>13s} "
            f"{row['peak_bytes'] / 2**20:9.1f} {row['peak_bytes_per_edge']:12.1f}"
        )
    print(
        "x igraph LPA: over igraph's end to end (graph built from the same data + label propagation); "
        "peak: above the process before the data existed, so the caller's data is counted"
    )
    print(
        "same partition: "
        + (", ".join(f"{pair} {'yes' if same else 'NO'}" for pair, same in agree.items()) or "-")
        + " (detect numbers nodes by first appearance, so it is compared with itself)"
    )

    if args.sizes.large_file:  # detect(int32)'s peak per edge at a larger size too
        big, big_raw = cache.graph("series-20000000", make_twenty_million)
        row, _ = run_path("detect-int32", big_raw, 1, cache.folder)
        row["edges"] = big.edges
        results["paths"]["memory"] = {"20M": row}
        if "error" in row:
            print(f"zyrt.detect(int32 array), {big.edges:,} edges: failed: {row['error']}")
        else:
            print(
                f"zyrt.detect(int32 array), {big.edges:,} edges: {row['end_to_end_s']:.2f} s, peak "
                f"{row['peak_bytes_per_edge']:.1f} bytes per edge, caller's array included"
            )


def command_files(sizes: Sizes) -> list[tuple[str, str, callable, int]]:
    """(results key, graph key, generator, repeats) of the edge-list files."""
    files = [("2M", HEADLINE, make_headline, sizes.path_repeats)]
    if sizes.large_file:
        files.append(("5M", "planted-5000000", make_five_million, 3))
        files.append(("20M", "series-20000000", make_twenty_million, 3))
    return files


def describe_stages(stages: dict | None) -> str:
    return ", ".join(f"{stage} {seconds:.2f} s" for stage, seconds in (stages or {}).items()) or "-"


def command_section(args, cache: graphs.Cache, results: dict, found: features_module.Features) -> None:
    results["command"] = {}
    out = cache.folder / "out"
    out.mkdir(exist_ok=True)
    for key, graph_key, make, repeats in command_files(args.sizes):
        graph, _, tsv = cache.edge_file(graph_key, make)
        written = out / f"{key}.tsv"
        ours = {"default": command.ours(tsv, written, repeats, found)}
        if found.command_threads:
            ours["1"] = command.ours(tsv, written, repeats, found, threads=1)
        theirs = {
            "1": command.networkit(tsv, written, repeats, threads=1),
            "default": command.networkit(tsv, written, repeats),
        }
        runs = []
        for threads_key, run in ours.items():
            label = "zyrt command" + ("" if threads_key == "default" else f", --threads {threads_key}")
            runs.append(dict(run, label=label, peer=False, threads_key=threads_key))
        for threads_key, run in theirs.items():
            label = "networkit PLP, 1 thread" if threads_key == "1" else "networkit PLP, its default threads"
            runs.append(dict(run, label=label, peer=True, threads_key=threads_key))
        results["command"][key] = {
            "name": graph.name,
            "edges": graph.edges,
            "file_bytes": tsv.stat().st_size,
            "repeats": repeats,
            "ours": ours,
            "networkit": theirs,
            "runs": runs,
        }

        print(
            f"\n== command, file to written result: {graph.name}, {graph.edges:,} edges, "
            f"{tsv.stat().st_size / 1e6:.0f} MB tab-separated; {repeats} runs each =="
        )
        pinned, default = theirs["1"].get("seconds"), theirs["default"].get("seconds")
        print(
            f"{'run':36s} {'threads':>8s} {'seconds':>8s} {'x nk 1 thr':>10s} {'x nk default':>12s} "
            f"{'peak MiB':>9s} {'stages s':>9s}"
        )
        for run in runs:
            if "error" in run:
                print(f"{run['label']:36s} failed: {run['error']}")
                continue
            threads_shown = run.get("threads") if run["peer"] else run["threads_key"]
            print(
                f"{run['label']:36s} {threads_shown!s:>8s} {run['seconds']:8.2f} "
                f"{run['seconds'] / pinned if pinned else float('nan'):10.2f} "
                f"{run['seconds'] / default if default else float('nan'):12.2f} {run['peak_bytes'] / 2**20:9.0f} "
                f"{sum((run.get('stages') or {}).values()):9.2f}"
            )
        print(
            "seconds: the process from start to exit, interpreter and imports included; stages s: the sum "
            "of the stages the process timed itself (zyrt: its summary's time line, from one more run)"
        )
        for threads_key, run in ours.items():
            print(
                f"zyrt stages ({threads_key}): {describe_stages(run.get('stages'))}"
                + (" (machine-readable statistics recorded)" if run.get("stats") else "")
            )
        for threads_key, run in theirs.items():
            print(f"networkit stages ({threads_key}): {describe_stages(run.get('stages'))}")
        sys.stdout.flush()


def shapes_section(args, cache: graphs.Cache, results: dict) -> None:
    path_nodes, clique_nodes = args.sizes.path_nodes, args.sizes.clique_nodes
    limit = shapes.memory_limit_for(8 * GIB)
    results["shapes"] = {}
    print(f"\n== shapes, native core alone (core_profile, memory limit {limit / GIB:.1f} GiB) ==")
    if not args.profile_binary.exists():
        print(f"not available: no {args.profile_binary}")
        return
    headline = results.get("graphs", {}).get(HEADLINE, {}).get("native")
    if not headline:
        _, raw = cache.graph(HEADLINE, make_headline)
        headline = shapes.profile(args.profile_binary, raw, 3)
    results["shapes"]["headline"] = headline
    print_native(headline, "headline")
    for key, nodes, make in (("path", path_nodes, graphs.path), ("clique", clique_nodes, graphs.clique)):
        _, edges, raw = cache.raw_only(f"{key}-{nodes}", functools.partial(make, nodes))
        name = f"{key} of {nodes:,} nodes"
        found = shapes.profile(args.profile_binary, raw, 1, memory_limit=limit, timeout=1800) or {}
        found["name"] = name
        results["shapes"][key] = found
        print_native(found, f"{name} ({edges:,} edges)")
    per_entry = results["shapes"]["path"].get("ns_per_entry_sweep")
    if per_entry and headline.get("ns_per_entry_sweep"):
        print(
            f"path's cost per adjacency entry per sweep: {per_entry / headline['ns_per_entry_sweep']:.2f} x the "
            "headline's"
        )


def huge_section(args, cache: graphs.Cache, results: dict, found: features_module.Features) -> None:
    nodes = args.sizes.huge_nodes
    limit = shapes.memory_limit_for(int(args.sizes.huge_limit_gib * GIB))
    nodes, edges, raw = cache.raw_only(f"matching-{nodes}", lambda: graphs.matching(nodes))
    name = f"matching of {nodes:,} nodes"
    ways = ["detect-int32"] + (["native-int32"] if found.native_model else []) + ["core-dict"]
    print(
        f"\n== very many nodes: {name}, {edges:,} edges, each run under a {limit / GIB:.1f} GiB address-space limit =="
    )
    measured = shapes.huge(raw, ways, limit, timeout=args.sizes.huge_timeout_s)
    results["huge"] = {"name": name, "nodes": nodes, "edges": edges, "memory_limit": limit, "ways": measured}
    labels = {
        "detect-int32": "zyrt.detect(int32 array)",
        "native-int32": "zyrt._native.Model(n, int32 array)",
        "core-dict": "_zyrt_core.ZYRT_Core(n, array).fit_predict() (a dict)",
    }
    for way, row in measured.items():
        peak = f"peak {row['peak_bytes'] / GIB:.2f} GiB ({row['peak_bytes'] / nodes:.0f} B/node)"
        if row["ok"]:
            print(f"{labels[way]:56s} {row['seconds']:8.1f} s, {peak}, {row['communities']:,} communities")
        else:
            print(
                f"{labels[way]:56s} failed after {row['wall_s']:.1f} s at stage '{row['last_stage']}': "
                f"{row['error']}; {peak}"
            )


def threads_section(args, cache: graphs.Cache, results: dict, found: features_module.Features) -> None:
    results["threads"] = {}
    cpus = child.usable_cpus()
    available = [
        name
        for name, there in (
            ("zyrt.detect(threads=)", found.detect_threads),
            ("the native module's threads=", bool(found.native_threads)),
            ("the command's --threads", found.command_threads),
        )
        if there
    ]
    print(f"\n== thread scaling; this machine has {os.cpu_count()} cores, {len(cpus)} usable here ==")
    if not available:
        print(
            "thread counts 1, 2, 4, 8: not available (no threads= on zyrt.detect or the native module, no "
            "--threads on the command); rows below are every tool at its default"
        )
    else:
        print("thread counts asked through: " + ", ".join(available))
    plan = [(HEADLINE, HEADLINE, make_headline, 3, "2M")]
    if args.sizes.large_file:
        plan.append(("20M", "series-20000000", make_twenty_million, 1, "20M"))
    for key, graph_key, make, repeats, file_key in plan:
        graph, raw, tsv = cache.edge_file(graph_key, make)
        known = dict(results.get("command", {}).get(file_key, {}).get("ours", {}))
        entry = threads.scaling(
            raw,
            tsv,
            cache.folder / "out" / f"threads-{key}.tsv",
            repeats,
            1 if graph.edges > 5_000_000 else 3,
            found,
            known,
        )
        entry["title"] = f"{graph.name}, {graph.edges:,} edges"
        entry["edges_file"] = f"{file_key}-edge file"
        results["threads"][key] = entry
        print(
            f"-- {entry['title']} (construction, propagation: zyrt._native; detect: zyrt.detect(int32 array); "
            "command: file to written result) --"
        )
        print(
            f"{'cores':>5s} {'threads':>8s} {'construct s':>12s} {'propagate s':>12s} {'detect s':>9s} "
            f"{'command s':>10s}   speed-up over 1 thread (construct, propagate, detect, command)"
        )
        for measured in entry["cores"].values():
            rows = measured["rows"]
            first = rows.get("1", {})
            for threads_key, row in rows.items():
                cells = [row.get(stage) for stage in ("construct_s", "propagate_s", "detect_s", "command_s")]
                shown = " ".join(
                    f"{value:{width}.3f}" if value else f"{'-':>{width}s}"
                    for value, width in zip(cells, (12, 12, 9, 10), strict=True)
                )
                speedups = [
                    first.get(stage) / value if value and first.get(stage) else None
                    for stage, value in zip(("construct_s", "propagate_s", "detect_s", "command_s"), cells, strict=True)
                ]
                speedup_text = ", ".join(f"{value:.2f}" if value else "-" for value in speedups)
                problems = "; ".join(row[k] for k in ("error", "command_error") if k in row)
                print(
                    f"{measured['cpus']:5d} {threads_key:>8s} {shown}   {speedup_text}"
                    + (f"   [{problems}]" if problems else "")
                )
            theirs = measured["networkit_default"]
            if "error" in theirs:
                print(f"{measured['cpus']:5d} networkit PLP command run at its default: failed: {theirs['error']}")
            else:
                print(
                    f"{measured['cpus']:5d} networkit PLP command run at its default ({theirs.get('threads')} "
                    f"threads): {theirs['seconds']:.3f} s"
                )
        sys.stdout.flush()


def groups_section(args, results: dict) -> None:
    limit = shapes.memory_limit_for(12 * GIB)
    labels = {
        "detect_groups": "zyrt.detect_groups(table), one process",
        "loop": "a Python loop over zyrt.detect()",
        "dask": "zyrt.dask.detect_groups() on a local Dask cluster",
    }
    results["groups"] = {}
    print(f"\n== many graphs, each way in its own process under a {limit / GIB:.1f} GiB address-space limit ==")
    for workload, graphs_count in args.sizes.group_graphs.items():
        repeats = {"detect_groups": 3, "loop": 1, "dask": 3} if workload == "small" else dict.fromkeys(groups.WAYS, 1)
        entry = groups.measure(workload, graphs_count, repeats, limit)
        results["groups"][workload] = entry
        print(f"-- {graphs_count:,} graphs of {entry['edges_per_graph']:,} edges --")
        print(f"{'way':52s} {'seconds':>9s} {'graphs/s':>10s} {'edges/s':>12s} {'x loop':>7s}")
        loop = entry["ways"].get("loop", {}).get("seconds")
        for way, row in entry["ways"].items():
            if "error" in row:
                print(f"{labels[way]:52s} failed: {row['error']}")
                continue
            ratio = f"{loop / row['seconds']:.2f}" if loop else "-"
            print(
                f"{labels[way]:52s} {row['seconds']:9.2f} {row['graphs_per_s']:10,.0f} {row['edges_per_s']:12,.0f} "
                f"{ratio:>7s}"
            )
        print(f"same results on every way: {'yes' if entry['same_results'] else 'NO'}")
        sys.stdout.flush()
    (args.out_folder / "groups.json").write_text(json.dumps(results["groups"], indent=1) + "\n")


def machine() -> dict:
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as info:
            model = next(line.split(":", 1)[1].strip() for line in info if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    return {
        "python": platform.python_version(),
        "processor": model,
        "cpus": os.cpu_count(),
        "usable_cpus": len(child.usable_cpus()),
        "memory_gib": os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / GIB,
    }


def write_results(results: dict, out: Path, started: float) -> None:
    results["seconds"] = time.time() - started
    (out / "results.json").write_text(json.dumps(results, indent=1) + "\n")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="smaller graphs, fewer repeats")
    parser.add_argument("--only", help=f"comma-separated sections to run, of: {', '.join(SECTIONS)}")
    parser.add_argument("--baseline-python", help="interpreter with another build of zyrt, run as zyrt-baseline")
    parser.add_argument("--out", type=Path)
    parser.add_argument("--profile-binary", type=Path, default=ROOT / "build" / "bench" / "core_profile")
    parser.add_argument("--cache", type=Path, default=ROOT / "build" / "bench-graphs")
    parser.add_argument(
        "--huge-limit-gib",
        type=float,
        help=f"address-space limit of each very-many-nodes run (default {FULL.huge_limit_gib:g}, "
        f"{QUICK.huge_limit_gib:g} with --quick; at most half the free memory)",
    )
    parser.add_argument(
        "--family-sizes",
        help=f"comma-separated sizes of the family section, of: {', '.join(size.key for size in family.FULL_SIZES)} "
        "(all of them unless given; the 5M construction probe runs with any)",
    )
    args = parser.parse_args()
    args.sizes = QUICK if args.quick else FULL
    if args.huge_limit_gib:
        args.sizes = replace(args.sizes, huge_limit_gib=args.huge_limit_gib)
    if args.family_sizes and set(args.family_sizes.split(",")) - {size.key for size in family.FULL_SIZES}:
        parser.error(f"unknown family sizes in {args.family_sizes}")
    chosen = SECTIONS if not args.only else tuple(args.only.split(","))
    unknown = set(chosen) - set(SECTIONS)
    if unknown:
        parser.error(f"unknown sections: {', '.join(sorted(unknown))}")
    out = args.out or (ROOT / "build" / "bench-quick" if args.quick else HERE / "results")
    out.mkdir(parents=True, exist_ok=True)
    args.out_folder = out
    cache = graphs.Cache(args.cache)

    started = time.time()
    found = features_module.discover()
    results = {
        "machine": dict(machine(), quick=args.quick),
        "features": found.as_dict(),
        "sections": list(chosen),
        "graphs": {},
    }
    description = results["machine"]
    print(
        f"machine: {description['cpus']} cores ({description['usable_cpus']} usable here), "
        f"{description['processor']}, {description['memory_gib']:.0f} GiB, Python {description['python']}"
    )
    print("zyrt under test offers: " + ", ".join(f"{name} {value}" for name, value in found.as_dict().items()))
    steps = {
        "tools": lambda: tools_section(args, cache, results),
        "paths": lambda: paths_section(args, cache, results, found),
        "command": lambda: command_section(args, cache, results, found),
        "family": lambda: family.section(
            cache,
            results,
            args.quick,
            args.baseline_python,
            args.profile_binary,
            found,
            ("planted-5000000", make_five_million),
            args.family_sizes.split(",") if args.family_sizes else None,
        ),
        "shapes": lambda: shapes_section(args, cache, results),
        "huge": lambda: huge_section(args, cache, results, found),
        "threads": lambda: threads_section(args, cache, results, found),
        "groups": lambda: groups_section(args, results),
    }
    for section in SECTIONS:
        if section in chosen:
            section_started = time.time()
            steps[section]()
            results.setdefault("section_seconds", {})[section] = time.time() - section_started
            write_results(results, out, started)

    evaluated = targets_module.evaluate(results)
    results["targets"] = [target.as_dict() for target in evaluated]
    write_results(results, out, started)
    drawn = [
        name
        for name, draw in (
            ("time_vs_edges.png", plots.time_vs_edges),
            ("paths_and_command.png", plots.paths_and_command),
            ("thread_scaling.png", plots.thread_scaling),
        )
        if draw(results, out / name)
    ]
    print(
        "\n== targets (issue 9: the user's path at native speed; issue 10: all cores; issue 18: every shape, "
        "one thread and all cores) =="
    )
    print("\n".join(target.line() for target in evaluated))
    print(
        f"\nwrote {out / 'results.json'}"
        + "".join(f", {name}" for name in drawn)
        + f" ({results['seconds'] / 60:.1f} minutes; sections: "
        + ", ".join(f"{name} {seconds / 60:.1f}" for name, seconds in results["section_seconds"].items())
        + ")"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
