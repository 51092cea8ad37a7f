"""Thread scaling: construction, propagation and zyrt.detect(int32 array) at
a given thread count, in a process of its own (prints JSON); and, from the
benchmark, the whole series at 1, 2, 4 and 8 threads on all the cores and on
two of them, with the command and networkit's PLP beside them.

    python threads.py GRAPH.i32 REPEATS [--threads N]

Construction and propagation are the package's native module (zyrt._native:
Model(n, edges) and its detect), timed apart; they are reported as not
available where that module is missing. Without --threads nothing is asked
for: every tool runs at its default.
"""

from __future__ import annotations

import argparse
import json
import statistics
import sys
import time
from pathlib import Path

import child
import command
import features as features_module

HERE = Path(__file__).resolve().parent
COUNTS = (1, 2, 4, 8)


def _median(values: list[float]) -> float | None:
    return statistics.median(values) if values else None


def worker(graph: Path, repeats: int, threads: int | None) -> dict:
    import graphs
    import zyrt

    found = features_module.discover()
    nodes, edges = graphs.read_raw(graph)
    asked = {} if threads is None else {"threads": threads}
    construct, propagate, detect = [], [], []
    for _ in range(repeats):
        if found.native_model and (threads is None or found.native_threads):
            from zyrt import _native

            started = time.perf_counter()
            model = _native.Model(nodes, edges, **(asked if "model" in found.native_threads else {}))
            built = time.perf_counter()
            model.detect(50, **(asked if "detect" in found.native_threads else {}))
            # a stage that cannot be given the thread count is not reported under it
            if threads is None or "model" in found.native_threads:
                construct.append(built - started)
            if threads is None or "detect" in found.native_threads:
                propagate.append(time.perf_counter() - built)
            del model
        if threads is None or found.detect_threads:
            started = time.perf_counter()
            zyrt.detect(edges, **asked)
            detect.append(time.perf_counter() - started)
    return {"construct_s": _median(construct), "propagate_s": _median(propagate), "detect_s": _median(detect)}


def _worker_process(graph: Path, repeats: int, threads: int | None, cpus: list[int] | None) -> dict:
    argv = [sys.executable, str(HERE / "threads.py"), str(graph), str(repeats)]
    if threads is not None:
        argv += ["--threads", str(threads)]
    finished = child.run(argv, env=child.environment(threads_pinned=False), cpus=cpus)
    if not finished.ok:
        return {"error": finished.failure()}
    return json.loads(finished.stdout)


def scaling(
    graph: Path,
    edges_file: Path,
    out: Path,
    repeats: int,
    command_repeats: int,
    found: features_module.Features,
    known: dict | None = None,
) -> dict:
    """Rows by thread count ("1" .. "8", and "default") on all the cores and
    on two. known holds command runs already made on all the cores (by thread
    count key), so they are not made twice."""
    out.parent.mkdir(parents=True, exist_ok=True)  # the command section, which makes it, may not run
    threaded = found.detect_threads or bool(found.native_threads) or found.command_threads
    counts = list(COUNTS) if threaded else []
    cpus = child.usable_cpus()
    result = {
        "available": {
            "detect threads=": found.detect_threads,
            "native module threads=": bool(found.native_threads),
            "command --threads": found.command_threads,
        },
        "graph": graph.stem,
        "edges_file": edges_file.stem,
        "cores": {},
    }
    core_sets = [("all", None, len(cpus))] + ([("2", cpus[:2], 2)] if len(cpus) > 2 else [])
    for name, chosen, count in core_sets:
        rows = {}
        for threads in counts + [None]:
            key = "default" if threads is None else str(threads)
            row = _worker_process(graph, repeats, threads, chosen)
            if threads is None or found.command_threads:
                reused = (known or {}).get(key) if chosen is None else None
                ran = reused or command.ours(
                    edges_file, out, command_repeats, found, threads, chosen, with_stages=False
                )
                row["command_s"] = ran.get("seconds")
                row["command_peak_bytes"] = ran.get("peak_bytes")
                if "error" in ran:
                    row["command_error"] = ran["error"]
            rows[key] = row
        theirs = command.networkit(edges_file, out, command_repeats, None, chosen)
        result["cores"][name] = {"cpus": count, "rows": rows, "networkit_default": theirs}
    return result


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("graph", type=Path)
    parser.add_argument("repeats", type=int)
    parser.add_argument("--threads", type=int)
    args = parser.parse_args()
    json.dump(worker(args.graph, args.repeats, args.threads), sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
