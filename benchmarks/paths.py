"""Times one way of running community detection from Python data, in a
process of its own, and prints JSON.

    python paths.py PATH GRAPH.i32 REPEATS MEMBERSHIP_OUT [--threads N]

The caller's data (a list of int pairs, or an (m, 2) int32 or int64 array)
is made before the clock starts; each repeat then times the whole call from
that data to the communities, as a user makes it. Peak memory is the
process's peak resident size above what it held before the data existed, so
it counts the caller's data too. The last run's membership (community of
node 0, 1, ...; -1 for a node that no edge names) goes to MEMBERSHIP_OUT as
int32 values.

PATH is one of: detect-int32, detect-int64, detect-list (zyrt.detect),
core-list (_zyrt_core.ZYRT_Core(n, list).fit_predict()), native-int32
(zyrt._native.Model, where it exists), igraph-lpa-list, igraph-lpa-int32,
igraph-lpa-int64 (igraph.Graph(n=n, edges=data) and its label propagation).
"""

from __future__ import annotations

import argparse
import gc
import json
import statistics
import sys
import time
from pathlib import Path

import numpy as np

from measure import reset_peak_resident, status_kib


def detect_path(threads):
    import zyrt

    keywords = {} if threads is None else {"threads": threads}

    def call(nodes, data):
        return None, zyrt.detect(data, **keywords)

    def membership(nodes, found):
        communities = found.membership
        return [communities.get(node, -1) for node in range(nodes)]

    return call, membership


def core_path(threads):
    import _zyrt_core

    def call(nodes, data):
        started = time.perf_counter()
        model = _zyrt_core.ZYRT_Core(nodes, data)
        built = time.perf_counter() - started
        return built, model.fit_predict()

    def membership(nodes, found):
        return [found[node] for node in range(nodes)]

    return call, membership


def native_path(threads):
    import features
    from zyrt import _native

    places = features.discover().native_threads if threads is not None else []
    model_keywords = {"threads": threads} if "model" in places else {}
    detect_keywords = {"threads": threads} if "detect" in places else {}

    def call(nodes, data):
        started = time.perf_counter()
        model = _native.Model(nodes, data, **model_keywords)
        built = time.perf_counter() - started
        return built, model.detect(50, **detect_keywords)

    def membership(nodes, found):
        return np.asarray(found[1]).tolist()

    return call, membership


def igraph_path(threads):
    import igraph

    def call(nodes, data):
        started = time.perf_counter()
        graph = igraph.Graph(n=nodes, edges=data)
        built = time.perf_counter() - started
        return built, graph.community_label_propagation()

    def membership(nodes, found):
        return found.membership

    return call, membership


PATHS = {
    "detect-int32": ("int32", detect_path),
    "detect-int64": ("int64", detect_path),
    "detect-list": ("list", detect_path),
    "core-list": ("list", core_path),
    "native-int32": ("int32", native_path),
    "igraph-lpa-list": ("list", igraph_path),
    "igraph-lpa-int32": ("int32", igraph_path),
    "igraph-lpa-int64": ("int64", igraph_path),
}


def caller_data(path: Path, form: str):
    """The graph as the caller holds it; no other copy is kept."""
    values = np.fromfile(path, dtype=np.int32)
    nodes = int(values[0])
    if form == "int32":
        return nodes, values[1:].reshape(-1, 2)  # a view: the file's values are the caller's array
    pairs = values[1:].reshape(-1, 2)
    if form == "int64":
        return nodes, pairs.astype(np.int64)
    return nodes, list(zip(pairs[:, 0].tolist(), pairs[:, 1].tolist(), strict=True))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("path", choices=sorted(PATHS))
    parser.add_argument("graph", type=Path)
    parser.add_argument("repeats", type=int)
    parser.add_argument("membership", type=Path)
    parser.add_argument("--threads", type=int, help="thread count to ask for (default: none asked)")
    args = parser.parse_args()

    form, make = PATHS[args.path]
    call, membership_of = make(args.threads)
    tiny = [(0, 1), (1, 2), (2, 0)]
    call(3, tiny if form == "list" else np.array(tiny, dtype=form))  # first-call imports, outside the figures
    gc.collect()
    resident_before = status_kib("VmRSS")
    nodes, data = caller_data(args.graph, form)
    gc.collect()
    data_kib = status_kib("VmRSS") - resident_before
    reset_peak_resident()

    build_times, total_times = [], []
    found = None
    for _ in range(args.repeats):
        found = None
        gc.collect()
        started = time.perf_counter()
        built, found = call(nodes, data)
        total_times.append(time.perf_counter() - started)
        if built is not None:
            build_times.append(built)
    peak_kib = status_kib("VmHWM") - resident_before

    try:
        membership = np.asarray(membership_of(nodes, found), dtype=np.int32)
    except Exception as error:  # a result read differently in this build: the timing stands
        sys.stderr.write(f"membership not read: {type(error).__name__}: {error}\n")
        membership = np.empty(0, dtype=np.int32)
    membership.tofile(args.membership)
    edges = len(data)
    json.dump(
        {
            "path": args.path,
            "form": form,
            "threads": args.threads,
            "repeats": args.repeats,
            "edges": edges,
            "end_to_end_s": statistics.median(total_times),
            "build_s": statistics.median(build_times) if build_times else None,
            "data_bytes": data_kib * 1024,
            "peak_bytes": peak_kib * 1024,
            "peak_bytes_per_edge": peak_kib * 1024 / edges if edges else None,
        },
        sys.stdout,
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
