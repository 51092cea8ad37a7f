"""Benchmarks zyrt against the community detection tools users would pick,
side by side in one run, on the same deterministically generated graphs.

    python benchmarks/run.py [--quick] [--baseline-python PY] [--out DIR]

Prints a table per graph, and writes DIR/results.json and
DIR/time_vs_edges.png. Every tool runs in its own process (measure.py);
the native profile program (core_profile) adds zyrt's sweeps, nanoseconds
per adjacency entry per sweep and model bytes per edge. With
--baseline-python, another build of zyrt (say, an earlier commit in its own
virtual environment) runs as one more tool, "zyrt-baseline".
"""

from __future__ import annotations

import argparse
import json
import os
import platform
import subprocess
import sys
import time
from array import array
from pathlib import Path

import igraph
import numpy as np

import graphs

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
PEERS = ["igraph-lpa", "igraph-louvain", "networkit-plp", "networkit-plm", "networkx-lpa"]
HEADLINE = "headline"
# networkx's pure-Python propagation takes minutes beyond this many edges.
NETWORKX_MAX_EDGES = 1_000_000
# On the grid, where every vote ties, igraph's propagation takes minutes too.
SKIPPED = {"grid": {"igraph-lpa", "networkx-lpa"}}


def graph_plan(quick: bool) -> list[tuple[str, callable]]:
    """(key, generator) pairs: the headline, the other families, the size series."""
    plan = [
        (HEADLINE, lambda: graphs.planted_partition(200_000, 2_000_000, seed=1)),
        ("power-law", lambda: graphs.preferential_attachment(200_000, 10, seed=1)),
        ("grid", lambda: graphs.grid(1000, 1000)),
    ]
    sizes = [10_000, 100_000, 1_000_000] if quick else [
        10_000, 30_000, 100_000, 300_000, 1_000_000, 3_000_000, 10_000_000, 20_000_000]
    for edges in sizes:
        plan.append((f"series-{edges}", lambda edges=edges: graphs.planted_partition(edges // 10, edges, seed=2)))
    return plan


def repeats_for(edges: int, quick: bool) -> int:
    if quick:
        return 3 if edges <= 1_000_000 else 1
    return 5 if edges <= 1_000_000 else 3


def cached_graph(key: str, make, folder: Path) -> tuple[graphs.Graph, Path]:
    """The graph (generated once, then loaded) and its int32 file for the workers."""
    npz = folder / f"{key}.npz"
    raw = folder / f"{key}.i32"
    if npz.exists() and raw.exists():
        return graphs.Graph.load(npz), raw
    graph = make()
    graph.save(npz)
    data = np.empty(1 + 2 * graph.edges, dtype=np.int32)
    data[0] = graph.nodes
    data[1::2] = graph.u
    data[2::2] = graph.v
    data.tofile(raw)
    return graph, raw


def measure(python: str, tool: str, raw: Path, repeats: int, folder: Path) -> tuple[dict, list[int]]:
    membership_path = folder / f"{raw.stem}.{tool}.membership"
    environment = dict(os.environ, OMP_NUM_THREADS="1")  # peers stay on one thread
    done = subprocess.run([python, str(HERE / "measure.py"), tool.removesuffix("-baseline"), str(raw),
                           str(repeats), str(membership_path)],
                          check=True, capture_output=True, text=True, env=environment)
    result = json.loads(done.stdout)
    result["tool"] = tool
    membership = array("i")
    membership.frombytes(membership_path.read_bytes())
    membership_path.unlink()
    return result, list(membership)


def profile(binary: Path, raw: Path, repeats: int) -> dict:
    done = subprocess.run([str(binary), str(raw), str(repeats)], check=True, capture_output=True, text=True)
    return json.loads(done.stdout)


def quality(graph: graphs.Graph, ig_graph: igraph.Graph, membership: list[int]) -> dict:
    found = {"communities": len(set(membership)), "modularity": ig_graph.modularity(membership)}
    if graph.truth is not None:
        found["nmi"] = igraph.compare_communities(graph.truth.tolist(), membership, method="nmi")
    return found


def print_table(key: str, graph: graphs.Graph, rows: list[dict], native: dict | None) -> None:
    print(f"\n== {key}: {graph.name}, {graph.edges:,} edges ==")
    print(f"{'tool':16s} {'build s':>9s} {'run s':>9s} {'end-to-end s':>13s} {'x zyrt':>8s} "
          f"{'peak MiB':>9s} {'B/edge':>7s} {'communities':>11s} {'modularity':>10s} {'NMI':>6s}")
    for row in rows:
        nmi = f"{row['nmi']:.3f}" if "nmi" in row else "-"
        per_edge = f"{row['structure_bytes'] / graph.edges:.0f}" if row.get("structure_bytes") else "-"
        print(f"{row['tool']:16s} {row['build_s']:9.3f} {row['run_s']:9.3f} {row['end_to_end_s']:13.3f} "
              f"{row['ratio_to_zyrt']:8.2f} {row['peak_mib']:9.1f} {per_edge:>7s} {row['communities']:11d} "
              f"{row['modularity']:10.4f} {nmi:>6s}")
    if native:
        print(f"zyrt native: construction {native['construct_s']:.3f} s, fit_predict {native['fit_predict_s']:.3f} s, "
              f"{native['sweeps']} sweeps, {native['ns_per_entry_sweep']:.1f} ns per adjacency entry per sweep, "
              f"model {native['model_bytes_per_edge']:.1f} bytes per edge")


def plot(results: dict, path: Path) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    series = [entry for key, entry in results["graphs"].items() if key.startswith("series-")]
    tools = [row["tool"] for row in series[0]["tools"]] if series else []
    figure, axes = plt.subplots(figsize=(7.5, 5.0), dpi=120)
    for tool in tools:
        points = [(entry["edges"], row["end_to_end_s"]) for entry in series
                  for row in entry["tools"] if row["tool"] == tool]
        if points:
            axes.plot(*zip(*points), marker="o", label=tool, linewidth=2.4 if tool == "zyrt" else 1.2)
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xlabel("edges (planted partition, average degree 20)")
    axes.set_ylabel("end-to-end seconds (Python edge list to communities)")
    axes.set_title("Time against graph size, median of repeated runs, one thread")
    axes.grid(True, which="both", alpha=0.3)
    axes.legend()
    figure.tight_layout()
    figure.savefig(path)


def targets(results: dict) -> list[str]:
    headline = results["graphs"][HEADLINE]
    by_tool = {row["tool"]: row for row in headline["tools"]}
    ours = by_tool["zyrt"]["end_to_end_s"]
    lpa = by_tool["igraph-lpa"]
    lines = []
    for label, theirs in (("igraph LPA end to end (graph from the edge list + LPA)", lpa["end_to_end_s"]),
                          ("igraph LPA algorithm alone", lpa["run_s"])):
        ratio = ours / theirs
        lines.append(f"zyrt end to end / {label}: {ratio:.2f} (target <= 0.5: "
                     f"{'holds' if ratio <= 0.5 else 'does not hold'})")
    native = headline.get("native")
    if native:
        lines.append(f"fit_predict: {native['ns_per_entry_sweep']:.1f} ns per adjacency entry per sweep "
                     f"({native['sweeps']} sweeps)")
        lines.append(f"model: {native['model_bytes_per_edge']:.1f} bytes per edge")
    series = sorted((entry["edges"], entry["native"]["construct_s"]) for key, entry in results["graphs"].items()
                    if key.startswith("series-") and entry.get("native"))
    if series:
        per_edge = ", ".join(f"{edges:,}: {seconds / edges * 1e9:.0f}" for edges, seconds in series)
        lines.append(f"construction ns per edge by size: {per_edge}")
    return lines


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="smaller size series, fewer repeats")
    parser.add_argument("--baseline-python", help="interpreter with another build of zyrt, run as zyrt-baseline")
    parser.add_argument("--out", type=Path, default=HERE / "results")
    parser.add_argument("--profile-binary", type=Path, default=ROOT / "build" / "bench" / "core_profile")
    parser.add_argument("--cache", type=Path, default=ROOT / "build" / "bench-graphs")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    args.cache.mkdir(parents=True, exist_ok=True)

    started = time.time()
    results = {"machine": {"python": platform.python_version(), "processor": platform.processor() or platform.machine(),
                           "cpus": os.cpu_count(), "quick": args.quick},
               "graphs": {}}
    for key, make in graph_plan(args.quick):
        graph, raw = cached_graph(key, make, args.cache)
        ig_graph = igraph.Graph(n=graph.nodes, edges=np.column_stack((graph.u, graph.v)).tolist())
        repeats = repeats_for(graph.edges, args.quick)
        tools = ["zyrt"] + (["zyrt-baseline"] if args.baseline_python else []) + PEERS
        rows = []
        for tool in tools:
            if tool in SKIPPED.get(key, ()) or (tool == "networkx-lpa" and graph.edges > NETWORKX_MAX_EDGES):
                continue
            python = args.baseline_python if tool == "zyrt-baseline" else sys.executable
            row, membership = measure(python, tool, raw, repeats if tool != "networkx-lpa" else 1, args.cache)
            row.update(quality(graph, ig_graph, membership))
            rows.append(row)
        ours = rows[0]["end_to_end_s"]
        for row in rows:
            row["ratio_to_zyrt"] = row["end_to_end_s"] / ours
        native = profile(args.profile_binary, raw, repeats) if args.profile_binary.exists() else None
        results["graphs"][key] = {"name": graph.name, "family": graph.family, "nodes": graph.nodes,
                                  "edges": graph.edges, "repeats": repeats, "tools": rows, "native": native}
        print_table(key, graph, rows, native)
        sys.stdout.flush()

    results["targets"] = targets(results)
    results["seconds"] = time.time() - started
    (args.out / "results.json").write_text(json.dumps(results, indent=1) + "\n")
    plot(results, args.out / "time_vs_edges.png")
    print("\n" + "\n".join(results["targets"]))
    print(f"\nwrote {args.out / 'results.json'} and {args.out / 'time_vs_edges.png'} "
          f"({results['seconds'] / 60:.1f} minutes)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
