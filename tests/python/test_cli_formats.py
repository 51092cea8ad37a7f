"""The command on every format, and its options for scripts: the misreads it
no longer makes, --stats and --summary json, --sort, --threads, -V, a closed
pipe, output names it cannot honour, labels that TSV cannot hold."""

import fcntl
import json
import os
import signal
import struct
import subprocess
import sys
import termios
import time

import numpy as np
import pytest

import zyrt
from test_cli import TRIANGLES, TRIANGLES_ROWS, as_labels, rows, run_with_terminal_stderr
from test_cli import zyrt as run_zyrt
from test_graph_formats import DATA, FORMATS, fixture_path

STAGES = {"read", "parse", "build", "detect", "score", "write"}


def summary_of(result):
    assert result.returncode == 0, result.stderr
    return result.stderr.decode()


# Each silent misread found by trying real files: the graph each fixture
# holds, and what the summary says about how it was read.
MISREADS = {
    "Matrix Market's size line is no edge": (
        "graph.mtx",
        (DATA / "two_triangles.mtx").read_bytes(),
        [],
        "7 nodes, 7 edges",
        "format       Matrix Market",
    ),
    "a METIS header and lists, recognised by content": (
        "graph.txt",
        (DATA / "two_triangles.graph").read_bytes(),
        [],
        "7 nodes, 7 edges",
        "format       METIS",
    ),
    "a space belongs to a label when tabs separate": (
        "thrones.tsv",
        (DATA / "thrones.tsv").read_bytes(),
        [],
        "6 nodes, 7 edges",
        "'Source\\tTarget\\tWeight' (skipped)",
    ),
    "a source,target header above text labels": (
        "edges.csv",
        b"source,target\nann,bob\nbob,cy\n",
        [],
        "3 nodes, 2 edges",
        "header       'source,target' (skipped)",
    ),
    "a first line kept as an edge says it may be a header": (
        "edges.txt",
        b"u v\nx y\n",
        [],
        "4 nodes, 2 edges",
        "'u v' read as an edge, though it may be a header",
    ),
    "CR alone ends a line": ("mac.txt", b"1 2\r2 3\r3 1\r4 5\r5 6\r6 4\r", [], "6 nodes, 6 edges", "modularity"),
    "piped standard input without an argument": (None, TRIANGLES.encode(), [], "standard input: 6 nodes, 7 edges", ""),
}


@pytest.mark.parametrize("case", MISREADS, ids=list(MISREADS))
def test_what_was_misread_is_read_as_it_is(tmp_path, case):
    name, data, arguments, counts, said = MISREADS[case]
    if name is None:
        result = run_zyrt(*arguments, stdin=data, cwd=tmp_path)
    else:
        (tmp_path / name).write_bytes(data)
        result = run_zyrt(name, *arguments, cwd=tmp_path)
    summary = summary_of(result)
    assert f": {counts}\n" in summary
    assert said in summary


@pytest.mark.parametrize(
    ("arguments", "data", "status", "message"),
    [
        (
            ["-o", "rows.parquet"],
            TRIANGLES,
            2,
            "cannot write 'rows.parquet': rows are written as TSV (.tsv, .txt), "
            "CSV (.csv) or JSON (.json), not .parquet; say -f tsv, -f csv or -f json",
        ),
        (["-o", "rows.tsv.gz"], TRIANGLES, 2, "cannot write 'rows.tsv.gz': rows are written as"),
        ([], "1 2\n3 4\0\n", 1, "'input' is not text: line 2 holds a NUL byte"),
        (
            [],
            'a,b\n"tab\there",c\n',
            1,
            "'input': the node label 'tab\\there' holds a tab or a line end, which a TSV "
            "row cannot hold: write the rows as CSV or JSON (-f csv, -f json)",
        ),
        (["--threads", "0"], TRIANGLES, 2, "argument --threads: expected 1 or more threads, not 0"),
        (["--input-format", "xml"], TRIANGLES, 2, "argument --input-format: invalid choice: 'xml'"),
        (["--sort", "size"], TRIANGLES, 2, "argument --sort: invalid choice: 'size'"),
    ],
)
def test_refused_before_the_work_in_one_line(tmp_path, arguments, data, status, message):
    (tmp_path / "input").write_text(data)
    (tmp_path / "rows.tsv.gz").write_text("previous")
    result = run_zyrt("input", *arguments, "--plot", "plot.png", cwd=tmp_path)
    assert result.returncode == status and result.stdout == b""
    assert len(result.stderr.decode().splitlines()) == 1
    assert result.stderr.decode().startswith(f"zyrt: error: {message}")
    assert sorted(path.name for path in tmp_path.iterdir()) == ["input", "rows.tsv.gz"]


def test_labels_that_tsv_cannot_hold_go_to_csv_and_json(tmp_path):
    (tmp_path / "input.csv").write_text('a,b\n"tab\there",c\n')
    assert rows(run_zyrt("input.csv", "-f", "csv", "-q", cwd=tmp_path).stdout)[-1] == ("a,0",)
    written = run_zyrt("input.csv", "-o", "rows.json", "-q", cwd=tmp_path)
    assert written.returncode == 0
    assert "tab\there" in [row["node"] for row in json.loads((tmp_path / "rows.json").read_text())]
    assert run_zyrt("input.csv", "-o", "rows.txt", "-f", "json", cwd=tmp_path).returncode == 0


@pytest.mark.filterwarnings("ignore::zyrt.WeightsIgnoredWarning")
@pytest.mark.parametrize(
    ("file_name", "make", "file_format", "nodes", "edges", "first_labels"), FORMATS, ids=[case[2] for case in FORMATS]
)
def test_every_format_through_the_command(tmp_path, file_name, make, file_format, nodes, edges, first_labels):
    path = fixture_path(tmp_path, file_name, make)
    result = run_zyrt(path, "-q", "--stats", tmp_path / "stats.json", "--sort", "input", "-f", "json")
    assert result.returncode == 0, result.stderr
    stats = json.loads((tmp_path / "stats.json").read_text())
    assert (stats["format"], stats["nodes"], stats["edges"]) == (file_format, nodes, edges)
    written = json.loads(result.stdout)
    assert [row["node"] for row in written][:3] == first_labels
    partition = zyrt.detect(zyrt.read_edge_list(path))
    assert [row["community"] for row in written] == partition.labels.tolist()


def test_stats_and_the_json_summary(tmp_path):
    (tmp_path / "edges.csv").write_text(TRIANGLES)
    result = run_zyrt("edges.csv", "--stats", "stats.json", "--threads", "2", cwd=tmp_path)
    stats = json.loads((tmp_path / "stats.json").read_text())
    assert stats["version"] == zyrt.__version__ and stats["input"] == "edges.csv"
    assert (stats["nodes"], stats["edges"], stats["communities"], stats["community_sizes"]) == (6, 7, 2, [3, 3])
    assert stats["modularity"] == pytest.approx(0.357142857)
    assert stats["header"] == {"line": "source,target,weight", "skipped": True, "guessed": True}
    assert stats["threads"] == 2 and stats["format"] == "edge list" and stats["compression"] is None
    assert set(stats["stages"]) == STAGES and all(seconds >= 0 for seconds in stats["stages"].values())
    assert stats["warnings"] == ["'edges.csv': ignoring the columns after the second (weights are not used)"]
    assert as_labels(rows(result.stdout)) == TRIANGLES_ROWS

    as_json = run_zyrt("edges.csv", "--summary", "json", "--threads", "2", cwd=tmp_path)
    *warnings, line = summary_of(as_json).splitlines()
    summary = json.loads(line)
    for varying in ("stages", "seconds", "peak_resident_bytes"):
        del summary[varying], stats[varying]
    assert summary == stats and warnings == ["zyrt: warning: " + stats["warnings"][0]]

    # --stats is written with --quiet too, and refused where it cannot be written
    assert run_zyrt("edges.csv", "-q", "--stats", "quiet.json", cwd=tmp_path).stderr == b""
    assert json.loads((tmp_path / "quiet.json").read_text())["nodes"] == 6
    refused = run_zyrt("edges.csv", "-o", "rows.tsv", "--stats", "rows.tsv", cwd=tmp_path)
    assert refused.stderr == b"zyrt: error: cannot write 'rows.tsv': it is the --output file as well\n"


def test_karate_club_stats_hold_the_factions(tmp_path):
    run_zyrt("-q", "--stats", tmp_path / "stats.json")
    stats = json.loads((tmp_path / "stats.json").read_text())
    assert stats["input"] is None and stats["stages"].keys() == STAGES - {"parse"}
    assert stats["factions"]["normalized_mutual_information"] == pytest.approx(0.435, abs=5e-4)


def test_version():
    for option in ("-V", "--version"):
        result = run_zyrt(option)
        assert (result.returncode, result.stdout.decode()) == (0, f"zyrt {zyrt.__version__}\n")


def test_sort_orders_the_rows(tmp_path):
    (tmp_path / "edges.txt").write_text("10 9\n9 100\n100 10\n7 8\n")
    detector = rows(run_zyrt("edges.txt", "-q", cwd=tmp_path).stdout)
    assert rows(run_zyrt("edges.txt", "-q", "--sort", "detector", cwd=tmp_path).stdout) == detector
    by_input = rows(run_zyrt("edges.txt", "-q", "--sort", "input", cwd=tmp_path).stdout)
    by_node = rows(run_zyrt("edges.txt", "-q", "--sort", "node", cwd=tmp_path).stdout)
    assert [node for node, _ in detector] == ["8", "7", "100", "9", "10"]
    assert [node for node, _ in by_input] == ["10", "9", "100", "7", "8"]
    assert [node for node, _ in by_node] == ["7", "8", "9", "10", "100"]  # integers by value
    assert sorted(detector) == sorted(by_input) == sorted(by_node)
    (tmp_path / "text.txt").write_text("b a\nÅsa B\n")
    text = rows(run_zyrt("text.txt", "-q", "--sort", "node", cwd=tmp_path).stdout)
    assert [node for node, _ in text] == ["B", "a", "b", "Åsa"]  # by code point


def test_threads_give_the_same_rows(tmp_path):
    path = tmp_path / "rings.txt"
    path.write_text("".join(f"{r * 5 + i} {r * 5 + (i + 1) % 5}\n" for r in range(3000) for i in range(5)))
    one = run_zyrt(path, "-q", "--threads", "1")
    assert one.returncode == 0
    for threads in ("2", "3", "8", "1000"):
        assert run_zyrt(path, "-q", "--threads", threads).stdout == one.stdout
    # By default, as many as the cores the process may use.
    pinned = subprocess.run(
        [sys.executable, "-m", "zyrt", path, "-q", "--stats", tmp_path / "stats.json"],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        check=False,
        preexec_fn=lambda: os.sched_setaffinity(0, {0}),
    )
    assert pinned.stdout == one.stdout
    assert json.loads((tmp_path / "stats.json").read_text())["threads"] == 1


def test_detect_takes_a_thread_count():
    edges = np.array([(i, (i * 7 + 3) % 500) for i in range(2000)])
    expected = zyrt.detect(edges, threads=1)
    for threads in (2, 3, None):
        partition = zyrt.detect(edges, threads=threads)
        assert partition.membership == expected.membership and list(partition.membership) == list(expected.membership)
    for threads in (0, -2, 1.5, True, "2"):
        with pytest.raises(ValueError, match="threads must be a whole number from 1 on"):
            zyrt.detect(edges, threads=threads)


def test_a_closed_pipe_ends_the_rows_quietly(tmp_path):
    """As "zyrt big | head -1": the reader takes one line and goes away."""
    path = tmp_path / "chain.txt"
    path.write_text("".join(f"{i} {i + 1}\n" for i in range(0, 400_000, 2)))
    with subprocess.Popen(
        [sys.executable, "-m", "zyrt", path, "--stats", tmp_path / "stats.json"],
        stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
    ) as process:
        first = process.stdout.readline()
        process.stdout.close()
        stderr = process.stderr.read().decode()
        assert process.wait(timeout=120) == 0
    assert first.startswith(b"399999\t")
    assert "rows         cut short: standard output was closed before the last row" in stderr
    assert "Error" not in stderr and "Traceback" not in stderr
    assert json.loads((tmp_path / "stats.json").read_text())["rows"]["cut_short"] is True


def test_the_build_stage_shows_its_share_done_on_a_terminal(tmp_path):
    large = tmp_path / "large.txt"
    large.write_text("".join(f"{i} {(i * 7 + 1) % 50_000}\n" for i in range(200_000)))
    shown = run_with_terminal_stderr(large)
    assert "zyrt: building the graph model ... 0 s, 0%" in shown


def test_an_interrupt_stops_the_command_with_status_130(tmp_path):
    """Here it arrives while standard input is being read, which never ends."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(
        [sys.executable, "-m", "zyrt", "-o", tmp_path / "rows.tsv"],
        stdin=read_end,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
    )
    os.close(read_end)
    try:
        os.write(write_end, b"1 2\n")
        deadline = time.monotonic() + 60
        while _unread(write_end) and time.monotonic() < deadline:  # until the command reads, and waits for more
            time.sleep(0.01)
        process.send_signal(signal.SIGINT)
        _, stderr = process.communicate(timeout=60)
    finally:
        os.close(write_end)
    assert (process.returncode, stderr) == (130, b"zyrt: error: interrupted\n")
    assert list(tmp_path.iterdir()) == []


def _unread(descriptor):
    """The bytes waiting in a pipe."""
    return struct.unpack("i", fcntl.ioctl(descriptor, termios.FIONREAD, b"\0\0\0\0"))[0]


@pytest.mark.parametrize("filler", [b"\n", b"# comment\n", b" "])
def test_filler_before_the_edges_takes_memory_in_proportion(tmp_path, filler):
    """30 MB of blank lines, comments or spaces: the input is mapped, not
    copied, and read without a copy per line."""
    path = tmp_path / "filler.txt"
    size = 30 << 20
    path.write_bytes(filler * (size // len(filler)) + b"\n1 2\n")
    result = run_zyrt(path, "-q", "--stats", tmp_path / "stats.json")
    assert result.returncode == 0 and result.stdout == b"2\t0\n1\t0\n"
    assert json.loads((tmp_path / "stats.json").read_text())["peak_resident_bytes"] < size + (120 << 20)
