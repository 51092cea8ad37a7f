"""Writes the fuzzers' seed corpora: for the core (corpus/), small graphs
with known structure, each in the harness's input layout (see fuzz_core.cpp),
plus inputs that must be refused; for the numbering (numbering-corpus/),
lists of labels in its layout (see fuzz_numbering.cpp). Run it again after
changing the lists; it replaces both folders."""

import pathlib
import random
import shutil
import struct
import sys

# The graph shapes the Python tests use, so both suites start from the same ones.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "python"))
from graph_shapes import TWO_TRIANGLES, ring_of_cliques

WIDTH_CODES = {1: 0, 2: 1, 4: 2}
FORMATS = {1: "<b", 2: "<h", 4: "<i"}

TRIANGLE = [(0, 1), (1, 2), (0, 2)]
INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1


def encode(n, edges, max_iter, width=1):
    assert -128 <= max_iter <= 127 and -(2**15) <= n < 2048
    data = struct.pack("<Bbh", WIDTH_CODES[width], max_iter, n)
    for u, v in edges:
        data += struct.pack(FORMATS[width], u) + struct.pack(FORMATS[width], v)
    return data


def grid(side):
    edges = []
    for r in range(side):
        for c in range(side):
            v = r * side + c
            if c + 1 < side:
                edges.append((v, v + 1))
            if r + 1 < side:
                edges.append((v, v + side))
    return edges


def seeds():
    rng = random.Random(6)
    _, noisy = ring_of_cliques(12, 6)
    noisy += [(rng.randrange(72), rng.randrange(72)) for _ in range(40)]
    yield "empty-input", b""
    yield "no-nodes", encode(0, [], 50)
    yield "isolated-nodes", encode(4, [], 50)
    yield "one-edge", encode(2, [(0, 1)], 1)
    yield "self-loop-alone", encode(1, [(0, 0)], 50)
    yield "self-loop-beside-edge", encode(2, [(0, 1), (1, 1)], 50)
    yield "triangle", encode(3, TRIANGLE, 50)
    yield "path", encode(4, [(0, 1), (1, 2), (2, 3)], 50)
    yield "path-repeated-middle", encode(4, [(0, 1), (1, 2), (2, 3), (1, 2)], 1)
    yield "repeat-loop-isolated", encode(4, [(0, 1), (1, 2), (0, 1), (2, 2)], 50)
    yield "star", encode(4, [(0, 1), (0, 2), (0, 3)], 50)
    yield "triangle-pendant", encode(4, [(0, 1), (0, 2), (0, 3), (1, 2)], 2)
    yield "two-triangles-seeds", encode(6, TWO_TRIANGLES, 0)
    yield "two-triangles", encode(6, TWO_TRIANGLES, 50)
    yield "exact-strengths", encode(6, [(2, 4), (2, 5), (4, 5), (0, 1), (0, 3), (1, 3), (2, 3)], -1)
    yield "cycle-ties", encode(4, [(0, 1), (1, 2), (2, 3), (3, 0)], 50)
    yield "ring-of-cliques", encode(*ring_of_cliques(8, 5), 50, width=2)
    yield "grid", encode(100, grid(10), 127, width=2)
    yield "noisy-cliques", encode(72, noisy, 50, width=2)
    # Lists long and dense enough to be counted as bitsets, one with a repeat.
    clique = [(i, j) for i in range(70) for j in range(i + 1, 70)]
    yield "dense-clique", encode(70, clique, 3)
    yield "dense-clique-repeat-loop", encode(72, clique + [(5, 6), (71, 71), (70, 3)], 3)
    yield "long-path", encode(300, [(i, i + 1) for i in range(299)], 50, width=2)
    yield "many-isolated", encode(2047, [(0, 1), (1, 2), (2046, 2045), (1000, 1000)], 5, width=2)
    yield "max-iter-int32-min", encode(6, TWO_TRIANGLES, -128)
    yield "refused-negative-n", encode(-1, [], 50)
    yield "refused-most-negative-n", encode(-(2**15), [(0, 1)], 50, width=2)
    yield "refused-endpoint-equals-n", encode(3, [(0, 1), (0, 3)], 50)
    yield "refused-negative-endpoint", encode(3, [(0, 1), (-1, 2)], 50)
    yield "refused-edge-without-nodes", encode(0, [(0, 0)], 50)
    yield "refused-extreme-endpoints", encode(5, [(0, 1), (INT32_MAX, INT32_MIN)], 50, width=4)


SMALL, COLLIDING, NEGATIVE, FAR = range(4)  # the numbering harness's label families


def encode_labels(threads, block, labels, read_back=False):
    assert 1 <= threads <= 8 and 1 <= block <= 16
    data = bytes([(threads - 1) | (block - 1) << 3 | read_back << 7])
    for family, value in labels:
        data += struct.pack("<BH", family, value)
    return data


def numbering_seeds():
    rng = random.Random(8)
    yield "empty", encode_labels(1, 1, [])
    yield "one-label", encode_labels(2, 1, [(SMALL, 7)])
    yield "all-families", encode_labels(3, 2, [(f, v) for v in (0, 1, 65535) for f in range(4)] * 2, True)
    yield "edge-list-integers", encode_labels(6, 1, [(f, v) for v in range(60) for f in (SMALL, NEGATIVE, FAR)], True)
    yield "colliding-run", encode_labels(4, 3, [(COLLIDING, v) for v in range(1, 301)] * 2)
    yield "colliding-text", encode_labels(8, 5, [(COLLIDING | 4 * (v % 3), v) for v in range(200, 0, -1)])
    mixed = [(rng.randrange(4), rng.randrange(400)) for _ in range(600)]
    yield "mixed-repeats", encode_labels(5, 16, mixed, True)


def write(folder, named):
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    for name, data in named:
        (folder / name).write_bytes(data)


def main():
    here = pathlib.Path(__file__).parent
    write(here / "corpus", seeds())
    write(here / "numbering-corpus", numbering_seeds())


if __name__ == "__main__":
    main()
