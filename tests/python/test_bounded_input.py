"""Input built to cost more than its size: labels chosen to collide in the
numbering's hash tables, sizes declared far beyond what a file holds, models
that cannot fit in memory, compressed bombs, and files that change while they
are read. Each must cost time and memory in proportion to the input, or end
in one clear error."""

import bz2
import gzip
import json
import lzma
import re
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import child_interpreter
import zyrt
from core_or_reference import HAS_CORE
from zyrt import _native
from zyrt._impl.errors import InputError
from zyrt._impl.input_source import loaded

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


# --- Models that cannot fit: refused before they are built --------------------

MODEL_REFUSAL = re.compile(
    r"the graph model of 100000000 nodes and 0 edges needs at least 1\.5 GiB, but this process can have "
    r"\d+\.\d [MG]iB more \(the address-space limit, RLIMIT_AS\)"
)


def test_a_model_that_cannot_fit_is_refused_with_both_figures_before_it_is_built():
    """The same refusal through the core module (where it is built), the
    package's model and zyrt.detect on an adjacency matrix, and none of them
    takes the memory first (which, without an address-space limit, the kernel
    would end)."""
    report = child_interpreter.run_child(
        "",
        f"""
        import json
        import resource
        import numpy as np
        import scipy.sparse
        import zyrt
        from zyrt import _native

        nodes = 100_000_000
        attempts = [
            lambda: _native.Model(nodes, np.empty((0, 2), np.int32)),
            lambda: zyrt.detect(scipy.sparse.coo_array((nodes, nodes))),
        ]
        if {HAS_CORE}:
            from _zyrt_core import ZYRT_Core

            attempts.insert(0, lambda: ZYRT_Core(nodes, []))
        limit_to(1 << 30)
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        messages = []
        for attempt in attempts:
            try:
                attempt()
            except MemoryError as error:
                messages.append((type(error).__name__, str(error)))
        grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
        print(json.dumps({{"messages": messages, "grown_kib": grown}}))
        """,
    )
    result = json.loads(report)
    # The core module raises MemoryError, the package its subclass.
    assert [kind for kind, _ in result["messages"]] == (["MemoryError"] if HAS_CORE else []) + ["NotEnoughMemory"] * 2
    for _, message in result["messages"]:
        assert MODEL_REFUSAL.fullmatch(message), message
    assert result["grown_kib"] < 64 << 10


def test_the_command_refuses_a_model_that_cannot_fit_in_one_line(tmp_path):
    # 2^25 nodes declared in a file of as many bytes: a model of 512 MiB,
    # under an address-space limit of 700 MiB.
    nodes = 1 << 25
    head = b"%%MatrixMarket matrix coordinate pattern general\n"
    body = b"%d %d 1\n1 2\n" % (nodes, nodes)
    graph = tmp_path / "wide.mtx"
    graph.write_bytes(head + b"%" + b" " * (nodes - len(head) - len(body) - 2) + b"\n" + body)
    assert graph.stat().st_size == nodes
    output = tmp_path / "rows.tsv"
    command = ["prlimit", f"--as={700 << 20}", sys.executable, "-m", "zyrt", "-q", graph, "-o", output]
    result = subprocess.run(command, capture_output=True, text=True, timeout=120, check=False)
    assert result.returncode == 1
    assert re.fullmatch(
        r"zyrt: error: out of memory: the graph model of 33554432 nodes and 1 edges needs at least 512\.0 MiB, "
        r"but this process can have \d+\.\d MiB more \(the address-space limit, RLIMIT_AS\)\n",
        result.stderr,
    ), result.stderr
    assert not output.exists()


def test_the_room_follows_the_limits_on_the_process():
    limited = child_interpreter.run_child(
        "",
        """
        from zyrt import _native
        limit_to(512 << 20)
        print(*_native.memory_room(), sep=",", end="")
        """,
    )
    room, bound = limited.split(",", 1)
    assert bound == "the address-space limit, RLIMIT_AS" and (500 << 20) < int(room) <= (512 << 20)

    meminfo = dict(line.split(":", 1) for line in Path("/proc/meminfo").read_text().splitlines())
    total = sum(int(meminfo[name].split()[0]) << 10 for name in ("MemTotal", "SwapTotal"))
    room, bound = _native.memory_room()
    assert bound in ("physical memory and swap", "the memory cgroup's limit")
    assert total - (2 << 30) < room <= total or bound != "physical memory and swap"


# --- Compressed bombs: checked as they decompress --------------------------------

COMPRESSORS = {"gz": gzip.compress, "bz2": bz2.compress, "xz": lzma.compress}


def bomb(path, piece, times):
    """A file decompressing to piece times times: one compressed stream,
    repeated (readers take every stream of a file, as the tools do)."""
    compressed = COMPRESSORS[path.suffix[1:]](piece)
    path.write_bytes(compressed * times)


def read_in_a_child(path, headroom):
    """What reading path ends in, in a child with headroom bytes of address
    space to spare."""
    return child_interpreter.run_child(
        "",
        f"""
        import zyrt
        zyrt.read_edge_list  # its modules, and numpy, loaded before the limit
        limit_to({headroom})
        try:
            zyrt.read_edge_list({str(path)!r})
        except (ValueError, MemoryError) as error:
            print(type(error).__name__, error, end="")
        """,
    )


@pytest.mark.parametrize("suffix", COMPRESSORS)
def test_compressed_content_that_is_not_text_is_refused_as_it_arrives(tmp_path, suffix):
    # 256 MiB of zeros with 96 MiB to spare: only a refusal before most of
    # it is decompressed ends in the input error.
    path = tmp_path / f"zeros.{suffix}"
    bomb(path, bytes(16 << 20), 16)
    assert read_in_a_child(path, 96 << 20) == (
        f"InputError {str(path)!r} is not text: line 1 holds a NUL byte "
        "(as UTF-16 text without a byte order mark does: save it as UTF-8)"
    )


def test_a_nul_byte_further_on_is_refused_as_in_a_plain_file(tmp_path):
    data = b"1 2\n" * 5_000_000 + b"2 \x00\n" + b"3 4\n" * 1000
    plain = tmp_path / "plain.txt"
    plain.write_bytes(data)
    compressed = tmp_path / "packed.txt"
    compressed.write_bytes(gzip.compress(data, compresslevel=1))
    messages = []
    for path in (plain, compressed):
        with pytest.raises(InputError) as refused:
            zyrt.read_edge_list(path)
        messages.append(str(refused.value).replace(str(path), "graph"))
    assert messages[0] == messages[1]
    assert messages[0].startswith("'graph' is not text: line 5000001 holds a NUL byte")


def test_decompressed_content_is_bounded_by_the_memory_the_process_can_have(tmp_path):
    path = tmp_path / "edges.gz"
    bomb(path, b"1 2\n" * (4 << 20), 32)  # 512 MiB of text, with 160 MiB to spare
    assert re.fullmatch(
        rf"NotEnoughMemory reading {re.escape(repr(str(path)))} needs more than the \d+\.\d MiB this process "
        r"can have \(the address-space limit, RLIMIT_AS\)",
        read_in_a_child(path, 160 << 20),
    )


# --- Files that change while they are read ------------------------------------------


def test_a_mapped_file_truncated_while_it_is_read_is_refused(tmp_path):
    """Truncated once mapped, then read on four threads (an edge list, with
    weights too) or by numpy's views (.npy): the reads past the new end end in
    one error, not in SIGBUS (in a child, so that a regression ends the child
    only)."""
    edges = tmp_path / "edges.txt"
    edges.write_text("".join(f"{i} {(i * 7919) % 100_000}\n" for i in range(1_500_000)))
    weighted = tmp_path / "weighted.txt"
    weighted.write_text("".join(f"{i} {(i * 7919) % 100_000} {i % 3}\n" for i in range(1_200_000)))
    npy = tmp_path / "edges.npy"
    np.save(npy, np.arange(4_000_000, dtype=np.int64).reshape(-1, 2))
    report = child_interpreter.run_child(
        "",
        f"""
        import os
        from zyrt._impl.errors import InputError
        from zyrt._impl.input_source import loaded
        from zyrt._impl.reading import parse_graph

        for path, weights in (({str(edges)!r}, False), ({str(weighted)!r}, True), ({str(npy)!r}, False)):
            assert os.path.getsize(path) > 16 << 20
            try:
                with loaded(path) as content:
                    os.truncate(path, 1 << 20)
                    parse_graph(content.data, content.name, path=content.path, threads=4, weights=weights)
            except InputError as error:
                print(error)
        """,
    )
    assert report.splitlines() == [
        f"cannot read {str(path)!r}: it changed while it was read" for path in (edges, weighted, npy)
    ]


def test_a_compressed_file_written_to_while_it_is_read_is_refused(tmp_path):
    path = tmp_path / "edges.gz"
    path.write_bytes(gzip.compress(b"1 2\n" * (8 << 20), compresslevel=1))

    def append(share):
        with open(path, "ab") as file:
            file.write(b"\0")

    with pytest.raises(InputError, match=r"it changed while it was read$"), loaded(path, append) as content:
        raise AssertionError(f"{len(content.data)} bytes read")


def test_the_command_ends_in_one_line_when_its_input_is_truncated_and_leaves_no_output(tmp_path):
    graph = tmp_path / "edges.txt"
    graph.write_text("".join(f"{i} {(i * 7919) % 100_000}\n" for i in range(1_500_000)))
    output = tmp_path / "rows.tsv"
    script = f"""
import os, sys
import zyrt._impl.command
from zyrt._impl.cli import main

parse = zyrt._impl.command.parse_graph

def truncated_first(*arguments, **options):
    os.truncate({str(graph)!r}, 1 << 20)
    return parse(*arguments, **options)

zyrt._impl.command.parse_graph = truncated_first
sys.exit(main([{str(graph)!r}, "-o", {str(output)!r}, "--threads", "4"]))
"""
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120, check=False)
    assert (result.returncode, result.stderr) == (
        1,
        f"zyrt: error: cannot read {str(graph)!r}: it changed while it was read\n",
    )
    assert not output.exists()
