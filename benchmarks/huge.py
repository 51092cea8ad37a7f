"""One run on a graph of very many nodes and few edges, in a process of its
own that the benchmark starts under a memory limit. Names each stage on
standard error as it is reached, so that a run stopped by the limit still
says how far it got, and prints JSON at the end.

    python huge.py WAY GRAPH.i32

WAY: detect-int32 (zyrt.detect on the int32 edge array), native-int32
(zyrt._native.Model with the node count), core-dict
(_zyrt_core.ZYRT_Core(n, edges).fit_predict(), whose result is a dict).
"""

from __future__ import annotations

import argparse
import json
import sys
import time
from pathlib import Path

import graphs


def stage(name: str) -> None:
    sys.stderr.write(f"stage: {name}\n")
    sys.stderr.flush()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("way", choices=("detect-int32", "native-int32", "core-dict"))
    parser.add_argument("graph", type=Path)
    args = parser.parse_args()

    stage("reading")
    nodes, edges = graphs.read_raw(args.graph)
    stage("running")
    started = time.perf_counter()
    if args.way == "detect-int32":
        import zyrt

        found = zyrt.detect(edges)
        seconds = time.perf_counter() - started
        stage("detected")
        # The count as users read it; found.communities would build a set per
        # community, per-node objects this run is meant to do without.
        count = len(found)
    elif args.way == "native-int32":
        import numpy as np

        from zyrt import _native

        model = _native.Model(nodes, edges)
        stage("built")
        _, community = model.detect(50)
        seconds = time.perf_counter() - started
        stage("detected")
        count = int(np.unique(community).size)
    else:
        import _zyrt_core

        model = _zyrt_core.ZYRT_Core(nodes, edges)
        stage("built")
        result = model.fit_predict()
        seconds = time.perf_counter() - started
        stage("detected: a dict")
        count = len(set(result.values()))
    stage("done")
    json.dump(
        {"way": args.way, "nodes": nodes, "edges": len(edges), "seconds": seconds, "communities": count}, sys.stdout
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
