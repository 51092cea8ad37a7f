"""Checks that this tree's _zyrt_core gives exactly the results of another
build of it (an earlier commit, installed in its own virtual environment).

Every graph is run through both modules for several max_iter values; the
dict items, in order, must be identical. The two modules share a name, so
each runs in its own interpreter; graphs travel as raw int32 files and
results come back as digests of the items.

    python benchmarks/compare_baseline.py --baseline-python /path/to/venv/bin/python
"""

from __future__ import annotations

import argparse
import hashlib
import json
import random
import subprocess
import sys
import tempfile
import time
from array import array
from pathlib import Path

MAX_ITERS = (0, 1, 3, 50)


def write_case(path: Path, nodes: int, pairs) -> None:
    data = array("i", [nodes])
    for u, v in pairs:
        data.append(u)
        data.append(v)
    path.write_bytes(data.tobytes())


def read_case(path: Path) -> tuple[int, list[tuple[int, int]]]:
    data = array("i")
    data.frombytes(path.read_bytes())
    return data[0], list(zip(data[1::2], data[2::2], strict=True))


def worker(folder: Path) -> None:
    """Runs in either interpreter: digests of fit_predict's items per case."""
    import _zyrt_core

    out = {}
    for path in sorted(folder.glob("*.i32")):
        nodes, edges = read_case(path)
        started = time.perf_counter()
        core = _zyrt_core.ZYRT_Core(nodes, edges)
        digests = {}
        for max_iter in MAX_ITERS:
            flat = array("i")
            for key, value in core.fit_predict(max_iter).items():
                flat.append(key)
                flat.append(value)
            digests[str(max_iter)] = hashlib.sha256(flat.tobytes()).hexdigest()
        out[path.stem] = {"digests": digests, "seconds": time.perf_counter() - started}
    json.dump(out, sys.stdout)


def small_multigraphs(count: int, seed: int):
    """Random small multigraphs with self-loops, repeated pairs, isolated
    nodes and few distinct similarities, so that equal totals are common."""
    rng = random.Random(seed)
    for index in range(count):
        nodes = rng.randint(1, 60)
        edges = rng.randint(0, 3 * nodes)
        pairs = []
        for _ in range(edges):
            u = rng.randrange(nodes)
            roll = rng.random()
            if roll < 0.05:
                v = u
            elif roll < 0.15 and pairs:
                u, v = rng.choice(pairs)
            else:
                v = rng.randrange(nodes)
            pairs.append((u, v) if rng.random() < 0.5 else (v, u))
        yield f"small-{index:04d}", nodes, pairs


def cases(quick: bool):
    yield "empty-0", 0, []
    yield "isolated-5", 5, []
    yield from small_multigraphs(100 if quick else 400, seed=7)
    for n in (3, 4, 5, 10, 1000):
        yield f"ring-{n}", n, [(i, (i + 1) % n) for i in range(n)]
    for n in (4, 6, 12):
        yield f"clique-{n}", n, [(i, j) for i in range(n) for j in range(i + 1, n)]
    yield "bipartite-5x7", 12, [(i, 5 + j) for i in range(5) for j in range(7)]
    # A hub whose id is larger than all its leaves: the plain merge walk
    # crosses the hub's whole list for every one of its edges.
    hub = 20000
    yield "star-high-hub", hub + 1, [(hub, leaf) for leaf in range(hub)]
    yield (
        "star-high-hub-triangles",
        hub + 1,
        ([(hub, leaf) for leaf in range(hub)] + [(leaf, leaf + 1) for leaf in range(0, hub - 1, 2)]),
    )

    # Ties everywhere: every inner node of a path hears two equal votes.
    yield "path-100000", 100_000, [(i, i + 1) for i in range(99_999)]
    # Dense lists, counted as bitsets: a clique, two overlapping cliques, and
    # a clique whose pairs come twice (repeats, so no bitsets) with self-loops.
    yield "clique-300", 300, [(i, j) for i in range(300) for j in range(i + 1, 300)]
    yield (
        "overlapping-cliques-2x200",
        300,
        (
            [(i, j) for i in range(200) for j in range(i + 1, 200)]
            + [(j, i) for i in range(100, 300) for j in range(max(i + 1, 200), 300)]
            + [(i, j) for i in range(100, 200) for j in range(200, 300) if (i + j) % 3]
        ),
    )
    yield (
        "doubled-clique-150-loops",
        150,
        ([(i, j) for i in range(150) for j in range(i + 1, 150)] * 2 + [(i, i) for i in range(0, 150, 7)]),
    )
    if not quick:
        yield "path-2000000", 2_000_000, [(i, i + 1) for i in range(1_999_999)]
        yield "clique-3000", 3000, [(i, j) for i in range(3000) for j in range(i + 1, 3000)]

    import graphs  # numpy is needed only here, in the driving interpreter

    generated = [
        graphs.grid(30, 40),
        graphs.grid(400, 500),
        graphs.planted_partition(5000, 40000, seed=3),
        graphs.preferential_attachment(20000, 4, seed=5),
        graphs.planted_partition(200_000, 2_000_000, seed=1),
    ]
    if not quick:
        generated += [
            graphs.grid(1000, 1000),
            graphs.preferential_attachment(200_000, 10, seed=1),
            graphs.planted_partition(1_000_000, 10_000_000, seed=2),
        ]
    # The benchmark family, drawn with replacement: repeated pairs,
    # self-loops and hubs, entries with several copies on every path.
    generated += [make(100_000 if quick else 2_000_000) for _, make in graphs.FAMILY]
    for graph in generated:
        yield (
            graph.name.replace(" ", "-").replace(",", ""),
            graph.nodes,
            zip(graph.u.tolist(), graph.v.tolist(), strict=True),
        )


def run(python: str, folder: Path) -> dict:
    done = subprocess.run([python, __file__, "--worker", str(folder)], check=True, capture_output=True, text=True)
    return json.loads(done.stdout)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--baseline-python", help="interpreter whose _zyrt_core is the reference")
    parser.add_argument("--quick", action="store_true", help="fewer and smaller graphs")
    parser.add_argument("--worker", type=Path, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.worker:
        worker(args.worker)
        return 0
    if not args.baseline_python:
        parser.error("--baseline-python is required")

    sys.path.insert(0, str(Path(__file__).parent))
    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch)
        names = []
        for name, nodes, pairs in cases(args.quick):
            write_case(folder / f"{name}.i32", nodes, pairs)
            names.append(name)
        ours = run(sys.executable, folder)
        theirs = run(args.baseline_python, folder)

    differing = [name for name in names if ours[name]["digests"] != theirs[name]["digests"]]
    for name in names:
        if name.startswith("small-"):
            continue
        print(f"{name:40s} baseline {theirs[name]['seconds']:8.3f} s   this tree {ours[name]['seconds']:8.3f} s")
    print(
        f"{len(names) - len(differing)} of {len(names)} graphs identical "
        f"(max_iter {', '.join(map(str, MAX_ITERS))}; dict items in order)"
    )
    for name in differing:
        print(f"DIFFERENT: {name}")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
