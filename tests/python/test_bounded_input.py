"""Input built to cost more than its size: labels chosen to collide in the
numbering's hash tables, sizes declared far beyond what a file holds, models
that cannot fit in memory, compressed bombs, and files that change while they
are read. Each must cost time and memory in proportion to the input, or end
in one clear error."""

import numpy as np
import pytest

import child_interpreter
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


# --- Declared sizes: believed as far as the file's length justifies them ------

JUSTIFIED = 1 << 20  # nodes any file may declare; beyond, one a byte of the file

DECLARING = {
    "METIS": (b"%d 1\n2\n1\n", "vertices", "line 1"),
    "Matrix Market": (b"%%%%MatrixMarket matrix coordinate pattern general\n%d %d 1\n1 2\n", "rows", "line 2"),
    "Pajek": (b"*Vertices %d\n*Edges\n1 2\n", "vertices", "line 1"),
}
SUFFIX = {"METIS": ".graph", "Matrix Market": ".mtx", "Pajek": ".net"}


def declaring(file_format, nodes, size=0):
    template, _, _ = DECLARING[file_format]
    data = template % ((nodes,) * template.count(b"%d"))
    # Padded to size with a comment line, which each of the three formats takes.
    padding = max(0, size - len(data))
    comment = b"% " + b"x" * max(0, padding - 3) + b"\n" if padding else b""
    return data + comment if file_format != "Matrix Market" else data.replace(b"\n", b"\n" + comment, 1)


def read_under_a_memory_limit(path):
    """The error reading path gives in a child limited to 1 GiB more address
    space: should a declared size be believed again, the child runs out of
    memory rather than the machine."""
    return child_interpreter.run_child(
        "",
        f"""
        import zyrt
        limit_to(1 << 30)
        try:
            zyrt.read_edge_list({str(path)!r})
        except ValueError as error:
            print(type(error).__name__, error, end="")
        """,
    )


@pytest.mark.parametrize("file_format", DECLARING)
def test_a_declared_node_count_is_believed_as_far_as_the_file_justifies_it(tmp_path, file_format):
    path = tmp_path / ("g" + SUFFIX[file_format])
    _, nodes_word, line = DECLARING[file_format]
    for nodes in (2**31 - 1, JUSTIFIED + 1):
        path.write_bytes(declaring(file_format, nodes))
        size = path.stat().st_size
        assert read_under_a_memory_limit(path).startswith(
            f"InputError {str(path)!r}, {line} declares {nodes} {nodes_word}, "
            f"more than a file of {size} bytes can justify"
        )
    # Nodes without edges are kept up to what the file justifies.
    path.write_bytes(declaring(file_format, JUSTIFIED))
    assert zyrt.read_edge_list(path).node_count == JUSTIFIED
    path.write_bytes(declaring(file_format, JUSTIFIED + 10, size=JUSTIFIED + 10))
    assert path.stat().st_size == JUSTIFIED + 10
    assert zyrt.read_edge_list(path).node_count == JUSTIFIED + 10
