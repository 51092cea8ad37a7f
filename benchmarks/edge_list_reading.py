"""The vectorised reader of integer edge lists against the line-by-line
reader (the one used for text labels) and numpy.loadtxt, on the same
generated file, side by side in one run. Prints times as ratios to the
vectorised reader's; checks that all of them read the same pairs.

loadtxt is shown for scale only: it cannot take both comment characters at
full speed, and it reads some lines differently ("1 2#3" as 1, 2).

    .venv/bin/python benchmarks/edge_list_reading.py [EDGES]
"""

import io
import sys
import tempfile
import time

import numpy as np

from zyrt import edge_list


def best_of(runs, read):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        result = read()
        times.append(time.perf_counter() - start)
    return min(times), result


def main():
    edges = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    pairs = np.random.default_rng(0).integers(0, edges // 5, size=(edges, 2))
    with tempfile.NamedTemporaryFile(suffix=".txt") as file:
        np.savetxt(file, pairs, fmt="%d", delimiter="\t", header="source\ttarget", comments="# ")
        file.flush()
        data = open(file.name, "rb").read()
        # the line-by-line reader is measured only while the package still has it
        line_by_line = hasattr(edge_list, "_read_line_by_line") and hasattr(edge_list, "_Layout")
        layout = edge_list._Layout(False, None, data.index(b"\n") + 1, 2) if line_by_line else None

        def labelled(indexed):
            return np.asarray(indexed.labels)[indexed.edges]

        fast_time, fast = best_of(3, lambda: edge_list.parse_edge_list(data, "bench").indexed)
        slow_time, slow = best_of(1, lambda: edge_list._read_line_by_line(data, layout, "bench")[0]) \
            if line_by_line else (None, fast)
        in_memory_time, in_memory = best_of(3, lambda: np.loadtxt(io.BytesIO(data), dtype=np.int64, ndmin=2))
        by_name_time, by_name = best_of(3, lambda: np.loadtxt(file.name, dtype=np.int64, ndmin=2))
    assert np.array_equal(labelled(fast), pairs) and np.array_equal(labelled(slow), pairs)
    assert np.array_equal(in_memory, pairs) and np.array_equal(by_name, pairs)
    print(f"{edges} edges, {len(data) / 1e6:.0f} MB; time relative to the vectorised reader")
    print("  vectorised reader (with numbering the nodes)     1.00")
    if slow_time is not None:
        print(f"  line-by-line reader (with numbering the nodes)   {slow_time / fast_time:.2f}")
    print(f"  numpy.loadtxt, the same bytes in memory           {in_memory_time / fast_time:.2f}")
    print(f"  numpy.loadtxt, by file name                       {by_name_time / fast_time:.2f}")


if __name__ == "__main__":
    main()
