"""This tree's zyrt against another build of it (an earlier commit in its own
virtual environment), shape by shape: construction and detection times,
the two builds' runs interleaved, as ratios (this tree's over the other's;
below 1 is faster).

    python benchmarks/bench_compare.py --baseline-python PY [--threads N] [--sizes 2M,20M] [--rounds R] [--quick]

Ways, each run in a process of its own per round, this tree's and the
baseline's in turn:
  core     _zyrt_core.ZYRT_Core(n, list), then fit_predict(): one thread, in
           every build (the list's conversion counts as construction)
  native   zyrt._native.Model(n, int32 array, threads=N), then detect(50,
           threads=N): where both builds have the native module
--threads is the native module's thread count: 1 (the default) or "default"
for the usable core count. The graphs are the benchmark family (graphs.FAMILY)
and the headline, at 2M edges unless --sizes says otherwise (--quick: 200k).
Prints a table and writes build/bench-compare/threads-N.json.
"""

from __future__ import annotations

import argparse
import functools
import json
import statistics
import sys
from pathlib import Path

import child
import family
import graphs

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
SIZES = {"200k": 200_000, "2M": 2_000_000, "5M": 5_000_000, "20M": 20_000_000}


def plan(size: str) -> list[tuple[str, object]]:
    edges = SIZES[size]
    shapes = [(f"family-{shape}-{size}", functools.partial(make, edges)) for shape, make in graphs.FAMILY]
    # The 2M headline is the benchmark's own, cached under its name.
    headline = "headline" if size == "2M" else f"headline-{size}"
    return [(headline, lambda: graphs.planted_partition(edges // 10, edges, seed=1)), *shapes]


def has_native(python: str) -> bool:
    probe = "import zyrt._native as n; raise SystemExit(0 if hasattr(n, 'Model') else 1)"
    return child.run([python, "-c", probe]).ok


def stages(row: dict) -> tuple[float, float] | None:
    """(construction, detection) seconds of one run, or None where it failed."""
    if "error" in row or row.get("build_s") is None:
        return None
    return row["build_s"], row["end_to_end_s"] - row["build_s"]


def compare(raw: Path, folder: Path, baseline: str, ways: list[str], threads: int, rounds: int) -> dict:
    runs: dict[str, dict[str, list]] = {way: {"ours": [], "theirs": []} for way in ways}
    for _ in range(rounds):
        for way in ways:
            path = "core-list" if way == "core" else "native-int32"
            for side, python in (("ours", sys.executable), ("theirs", baseline)):
                row, _ = family.run_path(path, raw, folder, python=python, threads=None if way == "core" else threads)
                runs[way][side].append(stages(row) or row.get("error", "failed"))
    found = {}
    for way, sides in runs.items():
        failed = [value for value in sides["ours"] + sides["theirs"] if isinstance(value, str)]
        if failed:
            found[way] = {"error": failed[0]}
            continue
        pairs = list(zip(sides["ours"], sides["theirs"], strict=True))
        found[way] = {
            stage: {
                "ours_s": statistics.median(ours[index] for ours, _ in pairs),
                "theirs_s": statistics.median(theirs[index] for _, theirs in pairs),
                "ratio": statistics.median(ours[index] / theirs[index] for ours, theirs in pairs),
            }
            for index, stage in enumerate(("construction", "detection"))
        }
    return found


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--baseline-python", required=True, help="interpreter with the other build")
    parser.add_argument("--threads", default="1", help="the native module's thread count: a number or 'default'")
    parser.add_argument("--sizes", default="2M", help=f"comma-separated, of {', '.join(SIZES)}")
    parser.add_argument("--rounds", type=int, default=5, help="interleaved rounds (medians over them)")
    parser.add_argument("--quick", action="store_true", help="200k edges, 3 rounds")
    parser.add_argument("--cache", type=Path, default=ROOT / "build" / "bench-graphs")
    parser.add_argument("--out", type=Path, default=ROOT / "build" / "bench-compare")
    args = parser.parse_args()
    threads = len(child.usable_cpus()) if args.threads == "default" else int(args.threads)
    sizes = ["200k"] if args.quick else args.sizes.split(",")
    rounds = 3 if args.quick else args.rounds
    cache = graphs.Cache(args.cache)
    ways = ["core"] + (["native"] if has_native(sys.executable) and has_native(args.baseline_python) else [])

    results = {"baseline_python": args.baseline_python, "threads": threads, "rounds": rounds, "graphs": {}}
    print(
        f"this tree over {args.baseline_python}: medians of {rounds} interleaved rounds; core is _zyrt_core "
        f"(one thread), native the native module on {threads} thread(s); ratio below 1 is faster"
    )
    print(f"{'graph':32s} {'way':7s} {'construction s':>22s} {'ratio':>6s} {'detection s':>22s} {'ratio':>6s}")
    for size in sizes:
        for key, make in plan(size):
            _, raw = cache.graph(key, make)
            found = compare(raw, cache.folder, args.baseline_python, ways, threads, rounds)
            results["graphs"][key] = found
            for way, row in found.items():
                if "error" in row:
                    print(f"{key:32s} {way:7s} failed: {row['error']}")
                    continue
                cells = [
                    f"{row[stage]['ours_s']:9.3f} vs {row[stage]['theirs_s']:9.3f} {row[stage]['ratio']:6.2f}"
                    for stage in ("construction", "detection")
                ]
                print(f"{key:32s} {way:7s} {cells[0]} {cells[1]}")
            sys.stdout.flush()
    args.out.mkdir(parents=True, exist_ok=True)
    written = args.out / f"threads-{threads}.json"
    written.write_text(json.dumps(results, indent=1) + "\n")
    slower = [
        f"{key} {way} {stage} {row[stage]['ratio']:.2f}"
        for key, found in results["graphs"].items()
        for way, row in found.items()
        if "error" not in row
        for stage in ("construction", "detection")
        if row[stage]["ratio"] > 1.0
    ]
    print("slower than the baseline: " + (", ".join(slower) if slower else "nothing"))
    print(f"wrote {written}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
