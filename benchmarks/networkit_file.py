"""networkit's PLP from an edge-list file to a written partition, the way its
users run it: its own reader, its own writer, in a process of its own.
Prints JSON with the time of each stage.

    python networkit_file.py EDGES.tsv OUT [--threads N]

The file holds "u<TAB>v" lines with ids from 0. Without --threads networkit
uses its default thread count (all the cores the process may use).
"""

from __future__ import annotations

import argparse
import json
import sys
import time

import networkit


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("edges")
    parser.add_argument("out")
    parser.add_argument("--threads", type=int)
    args = parser.parse_args()
    if args.threads is not None:
        networkit.setNumberOfThreads(args.threads)

    started = time.perf_counter()
    graph = networkit.readGraph(args.edges, networkit.Format.EdgeListTabZero)
    read = time.perf_counter()
    plp = networkit.community.PLP(graph)
    plp.run()
    partition = plp.getPartition()
    detected = time.perf_counter()
    networkit.community.writeCommunities(partition, args.out)
    written = time.perf_counter()
    json.dump(
        {
            "threads": networkit.getMaxNumberOfThreads(),
            "nodes": graph.numberOfNodes(),
            "edges": graph.numberOfEdges(),
            "communities": partition.numberOfSubsets(),
            "stages": {"read": read - started, "detect": detected - read, "write": written - detected},
        },
        sys.stdout,
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
