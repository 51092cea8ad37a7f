"""Reading an adjacency list (networkx's format, read in Python) against the
same graph as an edge list (read natively, on one thread) and networkx's own
read_adjlist, side by side in one run: a random graph of 100,000 nodes and
500,000 edges, the best of three reads each. The README's figures for
adjacency lists come from here.

    .venv/bin/python benchmarks/adjacency_list_reading.py
"""

from __future__ import annotations

import tempfile
import time
from collections.abc import Callable
from pathlib import Path

import networkx as nx

import zyrt


def best_of_three(read: Callable[[], object]) -> float:
    times = []
    for _ in range(3):
        started = time.perf_counter()
        read()
        times.append(time.perf_counter() - started)
    return min(times)


def main() -> None:
    graph = nx.gnm_random_graph(100_000, 500_000, seed=1)
    with tempfile.TemporaryDirectory() as folder:
        adjacency_list, edge_list = Path(folder, "g.adjlist"), Path(folder, "g.txt")
        nx.write_adjlist(graph, adjacency_list)
        nx.write_edgelist(graph, edge_list, data=False)
        read = zyrt.read_edge_list(adjacency_list)
        assert (read.node_count, len(read.edges)) == (100_000, 500_000)
        for what, seconds in (
            ("edge list, native, 1 thread", best_of_three(lambda: zyrt.read_edge_list(edge_list, threads=1))),
            ("adjacency list, zyrt", best_of_three(lambda: zyrt.read_edge_list(adjacency_list))),
            ("adjacency list, networkx", best_of_three(lambda: nx.read_adjlist(adjacency_list))),
        ):
            print(f"{what:30} {seconds:7.3f} s")


if __name__ == "__main__":
    main()
