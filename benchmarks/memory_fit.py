"""Peak memory per edge of zyrt.detect(int32 array) at one size, in a process
of its own, and so how many edges fit in a machine's memory.

    python memory_fit.py EDGES [--threads N] [--stages]

The graph has EDGES edges and a tenth as many nodes, in groups of 100 that
hold nine in ten of each node's edges; its pairs are drawn with replacement,
so it has the repeated pairs and self-loops of real data. It is generated in
blocks straight into the int32 array the caller would hold, whose 8 bytes an
edge are counted in the peak: the figure is the process's peak resident size
above what it held before the array existed, over the edges. Generating takes
less (its peak is given too, and the figure is refused if it is not below
detect's). Run it under a memory limit (prlimit --as=...) at the larger sizes.

--stages also gives the peak within each of detect's stages (numbering the
labels, building the model, detecting, counting for the modularity), from the
resident size sampled every millisecond: where the peak is, and so what is
alive at it.
"""

from __future__ import annotations

import argparse
import json
import os
import resource
import threading
import time
from collections.abc import Callable, Iterator
from contextlib import contextmanager, nullcontext
from typing import Any

import numpy as np

import zyrt
from zyrt._impl import labels, native_detector, partition

GROUP = 100
BLOCK = 10_000_000


def peak_bytes() -> int:
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024  # kilobytes on Linux


def grouped_edges(edges: int, seed: int = 7) -> np.ndarray:
    """The graph's (edges, 2) int32 array. Each block's draws are worked in
    place: beside the array, at most two draws of 8 bytes an edge and a mask
    of one are held at once, far less than detect needs."""
    nodes = max(GROUP, edges // 10)
    rng = np.random.default_rng(seed)
    pairs = np.empty((edges, 2), dtype=np.int32)
    for start in range(0, edges, BLOCK):
        count = min(BLOCK, edges - start)
        u = rng.integers(0, nodes, count, dtype=np.int64)
        pairs[start : start + count, 0] = u
        within = rng.random(count) < 0.9
        # v, worked in u's memory (u is in the array already): a node of u's
        # group, or for about one edge in ten any node.
        v = u
        v //= GROUP
        v *= GROUP
        v += rng.integers(0, GROUP, count)
        np.copyto(v, rng.integers(0, nodes, count), where=~within)
        np.minimum(v, nodes - 1, out=v)
        pairs[start : start + count, 1] = v
    return pairs


# detect's stages, each the call of one function of the package's workings,
# looked up where the package's code calls it from (a name that this build
# of the package does not have is passed over, so that builds whose code
# differs are measured alike).
STAGES = (
    ("number", labels, "index_integer_labels"),
    ("build", native_detector, "build_model"),
    ("build", partition, "build_model"),
    ("detect", native_detector, "detect_communities"),
    ("detect", partition, "detect_communities"),
    ("count", partition, "community_counts"),
    ("count", partition, "model_counts"),
)
STAGE_NAMES = tuple(dict.fromkeys(stage for stage, _, _ in STAGES))


@contextmanager
def stage_peaks(peaks: dict[str, int]) -> Iterator[None]:
    """Within the block, peaks[stage] becomes the largest resident size
    sampled during each stage of detect (bytes)."""
    page = os.sysconf("SC_PAGE_SIZE")
    current: list[str | None] = [None]
    done = threading.Event()

    def sample() -> None:
        with open("/proc/self/statm") as statm:
            while not done.wait(0.001):
                statm.seek(0)
                resident = int(statm.read().split()[1]) * page
                stage = current[0]
                if stage is not None:
                    peaks[stage] = max(peaks.get(stage, 0), resident)

    def marked(stage: str, call: Callable[..., Any]) -> Callable[..., Any]:
        def run(*args: Any, **kwargs: Any) -> Any:
            current[0] = stage
            try:
                return call(*args, **kwargs)
            finally:
                current[0] = None

        return run

    present = [(stage, module, name, getattr(module, name)) for stage, module, name in STAGES if hasattr(module, name)]
    for stage, module, name, original in present:
        setattr(module, name, marked(stage, original))
    sampler = threading.Thread(target=sample, daemon=True)
    sampler.start()
    try:
        yield
    finally:
        done.set()
        sampler.join()
        for _, module, name, original in present:
            setattr(module, name, original)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("edges", type=lambda text: int(float(text)))
    parser.add_argument("--threads", type=int, default=None)
    parser.add_argument("--stages", action="store_true", help="the peak within each stage of detect")
    args = parser.parse_args()
    before = peak_bytes()
    pairs = grouped_edges(args.edges)
    generating = peak_bytes() - before
    peaks: dict[str, int] = {}
    with stage_peaks(peaks) if args.stages else nullcontext():
        started = time.perf_counter()
        result = zyrt.detect(pairs, threads=args.threads)
        seconds = time.perf_counter() - started
    peak = peak_bytes() - before
    if peak <= generating:
        raise SystemExit(f"generating the graph took more memory ({generating} bytes) than detect: no figure")
    figures: dict[str, Any] = {
        "edges": args.edges,
        "nodes": max(GROUP, args.edges // 10),
        "seconds": round(seconds, 1),
        "communities": len(result),
        "peak_bytes": peak,
        "peak_bytes_per_edge": round(peak / args.edges, 1),
        "generating_bytes_per_edge": round(generating / args.edges, 1),
    }
    if args.stages:
        figures["stage_peak_bytes_per_edge"] = {
            stage: round((peaks[stage] - before) / args.edges, 1) for stage in STAGE_NAMES if stage in peaks
        }
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
