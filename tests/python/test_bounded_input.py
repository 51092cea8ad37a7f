"""Input built to cost more than its size: labels chosen to collide in the
numbering's hash tables, sizes declared far beyond what a file holds, models
that cannot fit in memory, compressed bombs, and files that change while they
are read. Each must cost time and memory in proportion to the input, or end
in one clear error."""

import numpy as np
import pytest

import zyrt

# The fast hash of integer labels multiplies by this; k times its inverse
# (modulo 2^64) hashes to k, so such labels all share one slot.
FAST_HASH_MULTIPLIER = 0x9E3779B97F4A7C15


def colliding_labels(count):
    inverse = pow(FAST_HASH_MULTIPLIER, -1, 1 << 64)
    return np.array([k * inverse % (1 << 64) for k in range(1, count + 1)], dtype=np.uint64).view(np.int64)


@pytest.mark.parametrize("path", ["array", "npy", "edge list"])
def test_labels_chosen_to_collide_are_numbered_like_any_others(tmp_path, path):
    labels = colliding_labels(5000)
    pairs = np.column_stack((labels, np.roll(labels, 7)))
    if path == "npy":
        np.save(tmp_path / "g.npy", pairs)
        graph = zyrt.read_edge_list(tmp_path / "g.npy")
    elif path == "edge list":
        (tmp_path / "g.txt").write_text("".join(f"{u} {v}\n" for u, v in pairs.tolist()))
        graph = zyrt.read_edge_list(tmp_path / "g.txt", threads=3)
    else:
        graph = pairs
    partition = zyrt.detect(graph, threads=2)
    # The same graph with the labels 0, 1, 2, ... in their place.
    plain = zyrt.detect(np.column_stack((np.arange(5000), np.roll(np.arange(5000), 7))))
    membership = partition.membership
    assert [membership[label] for label in labels.tolist()] == [plain.membership[i] for i in range(5000)]
