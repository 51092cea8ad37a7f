"""Edge-list reading, side by side in one run: the native reader on 1, 2, 4
and 8 threads against the Python reader it replaced (taken from a git
revision), on tab-separated planted-partition graphs with integer labels
(2M and 20M edges) and with text labels (2M edges); then the native reader
alone on inputs that took the Python reader minutes or gigabytes (blank
lines, comment lines, spaces), each in a process of its own for its peak
memory. Every reader must read the same graph.

    .venv/bin/python benchmarks/edge_list_reading.py [--baseline REV] [--quick]

--baseline names the git revision whose Python reader is measured (main by
default); --quick leaves out the 20M-edge graph.
"""

from __future__ import annotations

import argparse
import importlib
import os
import resource
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).parent))
import graphs
from zyrt import _native
from zyrt._impl.edge_list import parse_edge_list

ROOT = Path(__file__).resolve().parent.parent
THREADS = (1, 2, 4, 8)


def baseline_reader(revision: str, folder: Path):
    """parse_edge_list of the package at revision, imported as zyrt_baseline."""
    package = folder / "zyrt_baseline"
    package.mkdir()
    (package / "__init__.py").write_text("")

    def git(*arguments: str) -> bytes:
        return subprocess.run(["git", "-C", str(ROOT), *arguments], capture_output=True, check=True).stdout

    paths = git("ls-tree", "-r", "--name-only", revision, "src/zyrt/").decode().split()
    for path in paths:
        inside = Path(path).relative_to("src/zyrt")
        if path.endswith(".py") and inside != Path("__init__.py"):
            (package / inside).parent.mkdir(exist_ok=True)
            (package / inside).write_bytes(git("show", f"{revision}:{path}"))
    sys.path.insert(0, str(folder))
    # The workings moved into the private _impl subpackage; earlier revisions have them at the top.
    home = "_impl." if "src/zyrt/_impl/edge_list.py" in paths else ""
    return importlib.import_module(f"zyrt_baseline.{home}edge_list").parse_edge_list


def integer_file(graph) -> bytes:
    """The edges as "u<TAB>v" lines (written by the row writer: label u, "community" v)."""
    with tempfile.TemporaryFile() as file:
        order = np.arange(graph.edges)
        _native.write_rows(file.fileno(), "tsv", order, graph.v.astype(np.int64), graph.u.astype(np.int64))
        file.seek(0)
        return file.read()


def text_file(graph) -> bytes:
    return "".join(f"node_{u}\tnode_{v}\n" for u, v in zip(graph.u.tolist(), graph.v.tolist(), strict=True)).encode()


def best_of(runs: int, read):
    times, result = [], None
    for _ in range(runs):
        start = time.perf_counter()
        result = read()
        times.append(time.perf_counter() - start)
    return min(times), result


def labelled(edges, labels) -> np.ndarray:
    return np.asarray(labels, dtype=object)[edges] if isinstance(labels, list) else np.asarray(labels)[edges]


def compare(name: str, data: bytes, old_parse) -> None:
    print(f"\n{name}: {len(data) / 1e6:.0f} MB")
    old_time, old = best_of(1, lambda: old_parse(data, "bench").indexed)
    print(f"  Python reader (before)      {old_time:8.3f} s   1.00")
    expected = labelled(old.edges, old.labels)
    single = None
    for threads in THREADS:
        new_time, new = best_of(3, lambda threads=threads: parse_edge_list(data, "bench", threads=threads))
        assert np.array_equal(labelled(new.edges, new.labels), expected), f"{name}: different graph"
        single = single or new_time
        print(
            f"  native reader, {threads} thread{'s' if threads > 1 else ' '}   {new_time:8.3f} s   "
            f"{new_time / old_time:.3f} of before, {single / new_time:.2f}x one thread's speed"
        )


PATHOLOGICAL = {
    "100 MB of blank lines, then an edge": 'b"\\n" * 100_000_000 + b"1 2\\n"',
    "50M comment lines, then an edge": 'b"# c\\n" * 50_000_000 + b"1 2\\n"',
    "100 MB of spaces on one line, then an edge": 'b" " * 100_000_000 + b"\\n1 2\\n"',
    "100 MB of spaces between two labels": 'b"1" + b" " * 100_000_000 + b"2\\n"',
}

_PATHOLOGICAL_RUN = """
import resource, sys, time
from zyrt._impl.edge_list import parse_edge_list
data = {expression}
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
start = time.perf_counter()
edge_list = parse_edge_list(data, "bench", threads=1)
seconds = time.perf_counter() - start
assert len(edge_list.edges) == 1
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(seconds, (peak - before) / 1024)
"""


def pathological() -> None:
    print("\nnative reader, 1 thread, on inputs of nothing but space (a process each)")
    for name, expression in PATHOLOGICAL.items():
        output = subprocess.run(
            [sys.executable, "-c", _PATHOLOGICAL_RUN.format(expression=expression)],
            capture_output=True,
            text=True,
            check=True,
        ).stdout.split()
        seconds, extra_mb = float(output[0]), float(output[1])
        print(f"  {name:45s} {seconds:6.3f} s, peak memory {extra_mb:5.0f} MB above the input's")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--baseline", default="main", help="git revision of the Python reader (default main)")
    parser.add_argument("--quick", action="store_true", help="leave out the 20M-edge graph")
    options = parser.parse_args()
    print(f"cores this process may use: {len(os.sched_getaffinity(0))}; baseline: {options.baseline}")
    with tempfile.TemporaryDirectory() as folder:
        old_parse = baseline_reader(options.baseline, Path(folder))
        headline = graphs.planted_partition(200_000, 2_000_000, seed=1)
        compare("2M edges, integer labels, tab-separated", integer_file(headline), old_parse)
        compare("2M edges, text labels ('node_123'), tab-separated", text_file(headline), old_parse)
        del headline
        if not options.quick:
            large = graphs.planted_partition(2_000_000, 20_000_000, seed=2)
            compare("20M edges, integer labels, tab-separated", integer_file(large), old_parse)
            del large
    pathological()
    print(f"\npeak memory of this process: {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.0f} MB")


if __name__ == "__main__":
    main()
