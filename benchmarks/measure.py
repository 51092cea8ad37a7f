"""Times one tool on one graph, in a process of its own, and prints JSON.

    python measure.py TOOL GRAPH.i32 REPEATS MEMBERSHIP_OUT

Each repeat starts from the same Python edge list (a list of int pairs, as a
user would hold it) and times building the tool's graph from it, running the
algorithm, and the two together (end to end). Medians are reported, with the
process's peak memory above what it held before the first build. The last
run's membership (community of node 0, 1, ...) is written as int32 values.

Only the standard library is imported at the top, so that the zyrt tools run
in any interpreter that has the module installed (an older build included).
"""

from __future__ import annotations

import contextlib
import ctypes
import gc
import json
import statistics
import sys
import time
from array import array
from pathlib import Path


def read_graph(path: Path) -> tuple[int, list[tuple[int, int]]]:
    data = array("i")
    data.frombytes(path.read_bytes())
    return data[0], list(zip(data[1::2], data[2::2], strict=True))


def status_kib(field: str) -> int:
    """VmRSS (resident now) or VmHWM (peak resident) of this process."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def reset_peak_resident() -> None:
    """Starts VmHWM afresh from the current resident size (Linux 4.0 on)."""
    with contextlib.suppress(OSError):
        Path("/proc/self/clear_refs").write_text("5")


class MallocInfo2(ctypes.Structure):
    _fields_ = [
        (name, ctypes.c_size_t)
        for name in (
            "arena",
            "ordblks",
            "smblks",
            "hblks",
            "hblkhd",
            "usmblks",
            "fsmblks",
            "uordblks",
            "fordblks",
            "keepcost",
        )
    ]


def heap_bytes_in_use() -> int | None:
    """Bytes allocated through glibc's malloc and not yet freed."""
    try:
        mallinfo2 = ctypes.CDLL(None).mallinfo2
    except (OSError, AttributeError):
        return None
    mallinfo2.restype = MallocInfo2
    info = mallinfo2()
    return info.uordblks + info.hblkhd


# Each tool: build(nodes, edges) -> graph object; run(graph) -> membership list.


def zyrt_tool():
    import _zyrt_core

    def run(core, nodes):
        found = core.fit_predict()
        return [found[node] for node in range(nodes)]

    return (lambda nodes, edges: _zyrt_core.ZYRT_Core(nodes, edges)), run


def igraph_tool(method: str):
    import igraph

    def build(nodes, edges):
        return igraph.Graph(n=nodes, edges=edges)

    def run(graph, nodes):
        return getattr(graph, method)().membership

    return build, run


def networkit_tool(algorithm: str, pinned: bool = True):
    import networkit
    import numpy as np

    if pinned:  # otherwise its default: all the cores the process may use
        networkit.setNumberOfThreads(1)
    networkit.engineering.setSeed(1, False)

    def build(nodes, edges):
        ends = np.array(edges, dtype=np.uint64).reshape(-1, 2)
        weights = np.ones(len(ends), dtype=np.float64)
        return networkit.GraphFromCoo((weights, (ends[:, 0], ends[:, 1])), n=nodes, directed=False)

    def run(graph, nodes):
        found = getattr(networkit.community, algorithm)(graph)
        found.run()
        return found.getPartition().getVector()

    return build, run


def networkx_tool():
    import networkx

    def build(nodes, edges):
        graph = networkx.Graph()
        graph.add_nodes_from(range(nodes))
        graph.add_edges_from(edges)
        return graph

    def run(graph, nodes):
        membership = [0] * nodes
        for number, community in enumerate(networkx.community.label_propagation_communities(graph)):
            for node in community:
                membership[node] = number
        return membership

    return build, run


TOOLS = {
    "zyrt": zyrt_tool,
    "igraph-lpa": lambda: igraph_tool("community_label_propagation"),
    "igraph-louvain": lambda: igraph_tool("community_multilevel"),
    "networkit-plp": lambda: networkit_tool("PLP"),
    "networkit-plp-default": lambda: networkit_tool("PLP", pinned=False),
    "networkit-plm": lambda: networkit_tool("PLM"),
    "networkx-lpa": networkx_tool,
}


def main() -> int:
    tool, graph_path, repeats, membership_path = sys.argv[1], Path(sys.argv[2]), int(sys.argv[3]), Path(sys.argv[4])
    build, run = TOOLS[tool]()
    nodes, edges = read_graph(graph_path)
    gc.collect()
    reset_peak_resident()
    resident_before = status_kib("VmRSS")

    build_times, run_times, total_times = [], [], []
    model_bytes = None
    membership = []
    for _ in range(repeats):
        gc.collect()
        heap_before = heap_bytes_in_use()
        started = time.perf_counter()
        graph = build(nodes, edges)
        built = time.perf_counter()
        heap_after = heap_bytes_in_use()
        membership = run(graph, nodes)
        finished = time.perf_counter()
        build_times.append(built - started)
        run_times.append(finished - built)
        total_times.append(finished - started)
        if heap_before is not None and heap_after is not None:
            model_bytes = heap_after - heap_before
        del graph

    with membership_path.open("wb") as out:
        array("i", membership).tofile(out)
    peak_kib = status_kib("VmHWM")
    json.dump(
        {
            "tool": tool,
            "repeats": repeats,
            "build_s": statistics.median(build_times),
            "run_s": statistics.median(run_times),
            "end_to_end_s": statistics.median(total_times),
            "peak_mib": max(0, peak_kib - resident_before) / 1024,
            "structure_bytes": model_bytes,
        },
        sys.stdout,
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
