"""The zyrt command under abuse: outputs that are not regular files, outputs
that are the input, signals during the write, closed or odd standard streams,
unwritable places and tiny memory limits. Each must end in the work done or
one clear line, and never in a destroyed file or a file left behind.

Every FIFO, link, socket and device node is made in a temporary folder."""

import contextlib
import fcntl
import io
import os
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import pytest

from zyrt._impl.progress import Progress

TRIANGLES = "ann bob\nbob cy\ncy ann\ndee eve\neve fay\nfay dee\ncy dee\n"
TRIANGLES_ROWS = "fay\t1\neve\t1\ndee\t1\ncy\t0\nbob\t0\nann\t0\n"
BAD_INPUT = "1 2\n2 3\n4\n"  # line 3 is refused when it is parsed
IS_ROOT = os.geteuid() == 0
UNPRIVILEGED = 65534  # nobody


def zyrt(*arguments, cwd=None, env=None, close=(), prefix=()):
    """Runs the command; close names standard streams (1, 2, 0) to close."""
    command = [sys.executable, *prefix, "-m", "zyrt", *map(str, arguments)]
    if close:
        redirections = " ".join(f"{number}>&-" if number else "<&-" for number in close)
        command = ["sh", "-c", f'exec "$@" {redirections}', "sh", *command]
    return subprocess.run(
        command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120, check=False
    )


@pytest.fixture
def folder(tmp_path):
    (tmp_path / "input.txt").write_text(TRIANGLES)
    (tmp_path / "bad.txt").write_text(BAD_INPUT)
    return tmp_path


@pytest.fixture(scope="module")
def many_nodes(tmp_path_factory):
    """Enough rows for writing them to take a while."""
    path = tmp_path_factory.mktemp("large") / "chain.txt"
    path.write_text("".join(f"{i} {i + 1}\n" for i in range(0, 1_200_000, 2)))
    return path


def names(folder):
    return sorted(path.name for path in folder.iterdir())


def read_fifo_in_background(path):
    """Starts a reader of the FIFO; returns a function giving what it read."""
    received = []
    thread = threading.Thread(target=lambda: received.append(Path(path).read_bytes()), daemon=True)
    thread.start()

    def result():
        thread.join(30)
        return received[0] if received else None

    return result


# --- Outputs that are not regular files -----------------------------------------


def test_fifos_and_character_devices_are_written_to_not_replaced(folder):
    fifo = folder / "rows.fifo"
    os.mkfifo(fifo)
    received = read_fifo_in_background(fifo)
    result = zyrt("input.txt", "-q", "-o", fifo, cwd=folder)
    assert result.returncode == 0, result.stderr
    assert received() == TRIANGLES_ROWS.encode()
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode)

    linked_fifo = folder / "to-fifo"
    linked_fifo.symlink_to(fifo.name)
    received = read_fifo_in_background(fifo)
    assert zyrt("input.txt", "-q", "-o", linked_fifo, cwd=folder).returncode == 0
    assert received() == TRIANGLES_ROWS.encode()
    assert linked_fifo.is_symlink() and stat.S_ISFIFO(os.lstat(fifo).st_mode)

    if IS_ROOT:  # a node of the null device, made here, never the system's /dev/null
        device = folder / "null"
        os.mknod(device, stat.S_IFCHR | 0o666, os.makedev(1, 3))
        assert zyrt("input.txt", "-q", "-o", device, cwd=folder).returncode == 0
        assert stat.S_ISCHR(os.lstat(device).st_mode)
        assert os.lstat(device).st_rdev == os.makedev(1, 3)
    assert not [name for name in names(folder) if name.startswith(".")]


def test_a_symbolic_link_is_followed_and_its_target_replaced(folder):
    elsewhere = folder / "results"
    elsewhere.mkdir()
    (elsewhere / "rows.tsv").write_text("previous\n")
    link = folder / "rows.tsv"
    link.symlink_to("results/rows.tsv")
    dangling = folder / "new.tsv"
    dangling.symlink_to("results/new.tsv")
    chained = folder / "chained.tsv"
    chained.symlink_to("rows.tsv")

    for output in (link, dangling, chained):
        result = zyrt("input.txt", "-q", "-o", output.name, cwd=folder)
        assert result.returncode == 0, result.stderr
        assert output.is_symlink(), f"{output.name} was replaced"
    assert os.readlink(link) == "results/rows.tsv"
    assert (elsewhere / "rows.tsv").read_text() == TRIANGLES_ROWS
    assert (elsewhere / "new.tsv").read_text() == TRIANGLES_ROWS
    assert names(elsewhere) == ["new.tsv", "rows.tsv"]  # nothing else left in either folder
    assert names(folder) == ["bad.txt", "chained.tsv", "input.txt", "new.tsv", "results", "rows.tsv"]


def test_other_kinds_of_file_are_refused_before_the_work(folder):
    server = socket.socket(socket.AF_UNIX)
    server.bind(str(folder / "socket"))
    try:
        result = zyrt("bad.txt", "-o", "socket", cwd=folder)
    finally:
        server.close()
    assert result.returncode == 1
    assert result.stderr.decode() == "zyrt: error: cannot write 'socket': it is a socket\n"
    assert stat.S_ISSOCK(os.lstat(folder / "socket").st_mode)


# --- The output is the input ------------------------------------------------------

SAME_FILE = {
    "same name": (["input.txt", "-o", "input.txt"], None, "'input.txt': it is the input file 'input.txt'"),
    "link to the input": (["input.txt", "-o", "link"], None, "'link': it is the input file 'input.txt'"),
    "hard link": (["input.txt", "-o", "hard"], None, "'hard': it is the input file 'input.txt'"),
    "input through a link": (["link", "-o", "input.txt"], None, "'input.txt': it is the input file 'link'"),
    "standard input": (["-", "-o", "input.txt"], "input.txt", "'input.txt': it is the file on standard input"),
    "plot": (["input.txt", "--plot", "hard.png"], None, "'hard.png': it is the input file 'input.txt'"),
    "plot over the rows": (
        ["input.txt", "-o", "x.png", "-f", "tsv", "--plot", "x.png"],
        None,
        "'x.png': it is the --output",
    ),
}


@pytest.mark.parametrize("case", SAME_FILE, ids=list(SAME_FILE))
def test_the_input_file_is_never_overwritten(folder, case):
    arguments, stdin_file, message = SAME_FILE[case]
    (folder / "link").symlink_to("input.txt")
    os.link(folder / "input.txt", folder / "hard")
    os.link(folder / "input.txt", folder / "hard.png")
    with open(folder / stdin_file) if stdin_file else contextlib.nullcontext() as stdin:
        result = subprocess.run(
            [sys.executable, "-m", "zyrt", *arguments], cwd=folder, stdin=stdin, capture_output=True, check=False
        )
    assert result.returncode == 1
    assert result.stderr.decode().startswith(f"zyrt: error: cannot write {message}")
    assert (folder / "input.txt").read_text() == TRIANGLES
    assert names(folder) == ["bad.txt", "hard", "hard.png", "input.txt", "link"]


# --- Output problems are found before the work, and name the file given -----------

LONG_NAME = "r" * 250  # fits, though a temporary name with it as a part would not
TOO_LONG_NAME = "r" * 256


@pytest.mark.parametrize(
    ("arguments", "message"),
    [
        (["-o", ""], "cannot write '': no such file or directory"),
        (["-o", "input.txt/rows.tsv"], "cannot write 'input.txt/rows.tsv': not a directory"),
        (["-o", "missing/rows.tsv"], "cannot write 'missing/rows.tsv': no directory "),
        (["-o", "missing/"], "cannot write 'missing/': no such directory"),
        (["-o", "loop"], "cannot write 'loop': too many levels of symbolic links"),
        (["-o", TOO_LONG_NAME], f"cannot write '{TOO_LONG_NAME}': file name too long"),
        (["--plot", "missing/plot.png"], "cannot write 'missing/plot.png': no directory "),
        (["--plot", f"{TOO_LONG_NAME}.png"], f"cannot write '{TOO_LONG_NAME}.png': file name too long"),
    ],
    ids=["empty", "not a directory", "no directory", "folder name", "link loop", "name too long", "plot", "plot name"],
)
def test_output_problems_are_reported_before_the_input_is_read(folder, arguments, message):
    """The input is bad: had it been read first, its error would show."""
    (folder / "loop").symlink_to("loop")
    result = zyrt("bad.txt", *arguments, cwd=folder)
    assert result.returncode == 1
    assert result.stderr.decode().startswith(f"zyrt: error: {message}")
    assert len(result.stderr.decode().splitlines()) == 1
    assert names(folder) == ["bad.txt", "input.txt", "loop"]


def test_a_write_that_fails_midway_names_the_file_and_leaves_the_folder_as_it_was(folder, many_nodes):
    """A file size limit stands in for a full disk."""
    (folder / "rows.tsv").write_text("previous\n")
    limited = ("prlimit", "--fsize=100000", sys.executable, "-m", "zyrt", many_nodes, "-q")
    result = subprocess.run([*limited, "-o", "rows.tsv"], cwd=folder, capture_output=True, check=False)
    assert (result.returncode, result.stderr) == (1, b"zyrt: error: cannot write 'rows.tsv': file too large\n")
    assert (folder / "rows.tsv").read_text() == "previous\n"
    assert names(folder) == ["bad.txt", "input.txt", "rows.tsv"]
    with open(folder / "redirected.tsv", "wb") as redirected:
        result = subprocess.run(limited, cwd=folder, stdout=redirected, stderr=subprocess.PIPE, check=False)
    assert (result.returncode, result.stderr) == (1, b"zyrt: error: cannot write standard output: file too large\n")


def test_a_long_output_name_is_written(folder):
    result = zyrt("input.txt", "-q", "-o", LONG_NAME, cwd=folder)
    assert result.returncode == 0, result.stderr
    assert (folder / LONG_NAME).read_text() == TRIANGLES_ROWS


@pytest.fixture
def open_folder():
    """A folder that another user can enter (pytest's own are private)."""
    with tempfile.TemporaryDirectory() as name:
        os.chmod(name, 0o755)
        yield Path(name)


def run_unprivileged(arguments, cwd):
    """Runs zyrt as another user. The interpreter may live where that user
    cannot read, so the child loads everything it needs first, then gives up
    its privileges, then runs the command."""
    script = (
        "import os, sys\n"
        "import matplotlib.backend_bases, zyrt._impl.cli, zyrt._impl.command, zyrt._impl.plot\n"
        f"os.setgroups([]); os.setgid({UNPRIVILEGED}); os.setuid({UNPRIVILEGED})\n"
        "sys.exit(zyrt._impl.cli.main(sys.argv[1:]))\n"
    )
    return subprocess.run(
        [sys.executable, "-c", script, *arguments], cwd=cwd, capture_output=True, timeout=120, check=False
    )


@pytest.mark.skipif(not IS_ROOT, reason="needs root to run the command as another user")
@pytest.mark.parametrize(
    ("arguments", "message"),
    [
        (["-o", "locked/rows.tsv"], "cannot write 'locked/rows.tsv': permission denied"),
        (["-o", "mine/rows.tsv", "--plot", "locked/plot.png"], "cannot write 'locked/plot.png': permission denied"),
        (["-o", "locked.fifo"], "cannot write 'locked.fifo': permission denied"),
    ],
    ids=["rows", "plot", "fifo"],
)
def test_places_the_user_cannot_write_are_refused_before_the_work(open_folder, arguments, message):
    (open_folder / "bad.txt").write_text(BAD_INPUT)
    (open_folder / "locked").mkdir(mode=0o755)  # root's: closed to the user
    (open_folder / "mine").mkdir()
    os.chown(open_folder / "mine", UNPRIVILEGED, UNPRIVILEGED)
    os.mkfifo(open_folder / "locked.fifo", 0o644)
    result = run_unprivileged(["bad.txt", *arguments], open_folder)
    assert result.returncode == 1
    assert result.stderr.decode() == f"zyrt: error: {message}\n"
    assert names(open_folder / "mine") == [] and names(open_folder / "locked") == []


@pytest.mark.skipif(not IS_ROOT, reason="needs root to run the command as another user")
def test_the_unprivileged_user_writes_where_allowed(open_folder):
    (open_folder / "input.txt").write_text(TRIANGLES)
    os.chown(open_folder, UNPRIVILEGED, UNPRIVILEGED)
    (open_folder / "rows.tsv").write_text("previous\n")
    os.chown(open_folder / "rows.tsv", UNPRIVILEGED, UNPRIVILEGED)
    result = run_unprivileged(["input.txt", "-q", "-o", "rows.tsv"], open_folder)
    assert result.returncode == 0, result.stderr
    assert (open_folder / "rows.tsv").read_text() == TRIANGLES_ROWS
    assert (open_folder / "rows.tsv").stat().st_uid == UNPRIVILEGED
    assert names(open_folder) == ["input.txt", "rows.tsv"]


# --- Standard streams: closed, non-blocking, ASCII --------------------------------


def test_closed_standard_streams(folder):
    # Standard output closed, and the rows meant for it: refused before the work.
    result = zyrt("bad.txt", close=(1,), cwd=folder)
    assert result.returncode == 1
    assert result.stderr == b"zyrt: error: cannot write standard output: it is closed\n"

    # Rows to a file need no standard output.
    result = zyrt("input.txt", "-o", "rows.tsv", close=(1,), cwd=folder)
    assert result.returncode == 0, result.stderr
    assert (folder / "rows.tsv").read_text() == TRIANGLES_ROWS

    # Standard error closed: the work is done all the same, failures show in the status.
    result = zyrt("input.txt", close=(2,), cwd=folder)
    assert (result.returncode, result.stdout.decode()) == (0, TRIANGLES_ROWS)
    result = zyrt("bad.txt", close=(2,), cwd=folder)
    assert (result.returncode, result.stdout) == (1, b"")

    # Both closed: descriptors 1 and 2 must not become the output files, or
    # what is written there (here, each import's timing) would land in them.
    result = zyrt(
        "input.txt", "-o", "rows.tsv", "--plot", "plot.png", close=(1, 2), cwd=folder, prefix=("-X", "importtime")
    )
    assert result.returncode == 0
    assert (folder / "rows.tsv").read_text() == TRIANGLES_ROWS
    assert (folder / "plot.png").read_bytes().startswith(b"\x89PNG\r\n\x1a\n")

    result = zyrt("-", close=(0,), cwd=folder)
    assert (result.returncode, result.stderr) == (1, b"zyrt: error: cannot read standard input: it is closed\n")


def test_rows_are_utf8_whatever_the_encoding_of_standard_output(tmp_path):
    (tmp_path / "accents.txt").write_text("zoë chloé\nchloé noël\n", encoding="utf-8")
    env = {**os.environ, "PYTHONIOENCODING": "ascii"}
    result = zyrt("accents.txt", cwd=tmp_path, env=env)
    assert result.returncode == 0, result.stderr
    assert result.stdout.decode("utf-8") == "noël\t0\nchloé\t0\nzoë\t0\n"
    as_csv = zyrt("accents.txt", "-f", "csv", "-q", cwd=tmp_path, env=env)
    assert as_csv.stdout.decode("utf-8") == "node,community\nnoël,0\nchloé,0\nzoë,0\n"


def test_non_blocking_standard_output_gets_every_row(tmp_path, many_nodes):
    """The pipe's write end is non-blocking, and its reader slow to start."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETFL, fcntl.fcntl(write_end, fcntl.F_GETFL) | os.O_NONBLOCK)
    with subprocess.Popen(
        [sys.executable, "-m", "zyrt", many_nodes, "-q"], stdout=write_end, stderr=subprocess.PIPE, cwd=tmp_path
    ) as child:
        os.close(write_end)
        with os.fdopen(read_end, "rb") as reader:
            time.sleep(0.5)
            rows = reader.read()
        assert child.wait(timeout=120) == 0, child.stderr.read()
    assert rows.count(b"\n") == 1_200_000


def test_non_blocking_standard_input_is_read_to_its_end(tmp_path):
    """The pipe's read end is non-blocking (a flag its writer shares), and
    the second half of the input arrives a moment after the first."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(read_end, fcntl.F_SETFL, fcntl.fcntl(read_end, fcntl.F_GETFL) | os.O_NONBLOCK)
    child = subprocess.Popen(
        [sys.executable, "-m", "zyrt", "-", "-q"], stdin=read_end, stdout=subprocess.PIPE, cwd=tmp_path
    )
    os.close(read_end)
    with contextlib.suppress(BrokenPipeError), os.fdopen(write_end, "wb") as writer:
        writer.write("".join(f"{i} {i + 1}\n" for i in range(0, 1000, 2)).encode())
        writer.flush()
        time.sleep(1.0)
        writer.write("".join(f"{i} {i + 1}\n" for i in range(1000, 2000, 2)).encode())
    rows, _ = child.communicate(timeout=120)
    assert child.returncode == 0
    assert len(rows.splitlines()) == 2000


# --- Signals during the write leave nothing behind --------------------------------


def start_writing(folder, input_path, named):
    """named forces the named partial files used where the file system has
    no unnamed ones."""
    (folder / "rows.tsv").write_text("previous\n")
    command = [sys.executable, "-m", "zyrt", str(input_path), "-q", "-o", "rows.tsv", "-f", "json"]
    env = {**os.environ, "ZYRT_PORTABLE_FALLBACKS": "tmpfile" if named else ""}
    process = subprocess.Popen(command, cwd=folder, env=env, stderr=subprocess.PIPE)
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        assert process.poll() is None, "the command finished before it was caught writing"
        if any(size > 0 for size in _partial_sizes(process.pid, folder)):
            return process
        time.sleep(0.001)
    process.kill()
    raise AssertionError("the command never started writing")


def _partial_sizes(pid, folder):
    """Sizes of the files in folder, other than the previous rows, that exist
    by name or that the process holds open."""
    with contextlib.suppress(OSError):
        for path in folder.iterdir():
            if path.name != "rows.tsv":
                yield path.stat().st_size
    with contextlib.suppress(OSError):
        for descriptor in os.listdir(f"/proc/{pid}/fd"):
            with contextlib.suppress(OSError):
                if os.readlink(f"/proc/{pid}/fd/{descriptor}").startswith(f"{folder}/"):
                    yield os.stat(f"/proc/{pid}/fd/{descriptor}").st_size


@pytest.mark.parametrize("named", [False, True], ids=["unnamed", "named"])
@pytest.mark.parametrize("number", [signal.SIGTERM, signal.SIGHUP, signal.SIGKILL], ids=["TERM", "HUP", "KILL"])
def test_a_signal_during_the_write_leaves_the_folder_as_it_was(tmp_path, many_nodes, number, named):
    process = start_writing(tmp_path, many_nodes, named)
    process.send_signal(number)
    process.communicate(timeout=60)
    assert process.returncode == -number
    assert (tmp_path / "rows.tsv").read_text() == "previous\n"
    left = [name for name in names(tmp_path) if name != "rows.tsv"]
    if named and number == signal.SIGKILL:
        # Nothing can clean up after KILL: the next output into the folder does.
        assert len(left) == 1 and left[0].startswith(".zyrt-partial-"), left
        (tmp_path / "input.txt").write_text(TRIANGLES)
        assert zyrt("input.txt", "-q", "-o", "other.tsv", cwd=tmp_path).returncode == 0
        left = [name for name in names(tmp_path) if name not in ("rows.tsv", "input.txt", "other.tsv")]
    assert left == []


def test_leftovers_of_a_running_command_are_not_removed(tmp_path):
    """A partial file that its writer still holds (locked) is not a leftover."""
    partial = tmp_path / ".zyrt-partial-0123456789ab.tmp"
    with open(partial, "wb") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        (tmp_path / "input.txt").write_text(TRIANGLES)
        assert zyrt("input.txt", "-q", "-o", "rows.tsv", cwd=tmp_path).returncode == 0
        assert partial.exists()
    assert zyrt("input.txt", "-q", "-o", "rows.tsv", cwd=tmp_path).returncode == 0
    assert not partial.exists()


# --- Plots draw text as it is -----------------------------------------------------


def test_plot_draws_labels_and_the_file_name_literally(tmp_path):
    """With text kept as text in the SVG, the labels must appear as given:
    not set as mathematics, and not refused as bad mathematics."""
    (tmp_path / "matplotlibrc").write_text("svg.fonttype: none\n")
    graph = tmp_path / "graph $1$.txt"
    graph.write_text("$x^2$ $\\undefined$\n$\\undefined$ a$b\na$b $x^2$\n")
    env = {**os.environ, "MATPLOTLIBRC": str(tmp_path / "matplotlibrc")}
    result = zyrt(graph.name, "-q", "--plot", "plot $y$.svg", cwd=tmp_path, env=env)
    assert result.returncode == 0, result.stderr
    picture = (tmp_path / "plot $y$.svg").read_text()
    for text in ("$x^2$", "$\\undefined$", "a$b", "graph $1$.txt"):
        assert text in picture, text


# --- Memory limits ------------------------------------------------------------------


def _interpreter_floor():
    """The smallest address space (in MiB) in which this interpreter can load
    the standard modules that the command's entry needs: below it, nothing of
    the command can run, let alone report."""
    for mib in range(8, 64):
        try:
            started = subprocess.run(
                [
                    "prlimit",
                    f"--as={mib << 20}",
                    sys.executable,
                    "-c",
                    "import argparse, contextlib, csv, errno, fcntl, io, json, mmap, re, signal, stat, threading",
                ],
                capture_output=True,
                timeout=30,
                check=False,
            )
        except subprocess.TimeoutExpired:
            # An interpreter starved of memory at start-up has been seen to
            # spin instead of failing: it does not start at this size.
            continue
        if started.returncode == 0:
            return mib
    pytest.skip("the interpreter does not start in 64 MiB")


def test_every_memory_limit_ends_in_the_result_or_one_line(tmp_path):
    """From the smallest address space the interpreter can work in to one
    that fits the whole run: no OpenBLAS message, no traceback, no signal
    that nobody sent."""
    graph = tmp_path / "graph.txt"
    graph.write_text("".join(f"{i} {(i * 7919) % 50_000}\n" for i in range(100_000)))
    expected = zyrt(graph, "-q").stdout
    env = {name: value for name, value in os.environ.items() if name != "OPENBLAS_NUM_THREADS"}
    floor = _interpreter_floor()
    outcomes = {}
    for mib in list(range(floor + 1, floor + 120, 3)) + list(range(floor + 120, floor + 480, 20)):
        result = subprocess.run(
            ["prlimit", f"--as={mib << 20}", sys.executable, "-m", "zyrt", graph, "-q"],
            capture_output=True,
            env=env,
            timeout=120,
            check=False,
        )
        if result.returncode == 0:
            assert result.stdout == expected and result.stderr == b"", mib
            outcomes[mib] = "done"
        else:
            assert (result.returncode, result.stderr) == (1, b"zyrt: error: out of memory\n"), (
                f"{mib} MiB: {result.returncode}\n{result.stderr.decode(errors='replace')}"
            )
            outcomes[mib] = "out of memory"
    assert "done" in outcomes.values() and "out of memory" in outcomes.values(), outcomes


def test_progress_runs_undisplayed_when_no_thread_can_be_started(monkeypatch):
    def refuse(thread):
        raise RuntimeError("can't start new thread")

    monkeypatch.setattr(threading.Thread, "start", refuse)
    stream = io.StringIO()
    progress = Progress(stream, show=True)
    with progress.stage("build", "building", announce=True) as report:
        report(0.5)
    assert set(progress.timings) == {"build"}
    assert stream.getvalue().startswith("\r\x1b[Kzyrt: building ... 0 s")
    assert stream.getvalue().endswith("\r\x1b[K")


def test_the_package_loads_numpy_only_when_its_names_are_used():
    """So that the command starts, and can report, before numpy is loaded;
    importing the submodule karate_club first must not hide the function."""
    script = (
        "import sys, zyrt\n"
        "assert 'numpy' not in sys.modules\n"
        "from zyrt._impl.karate_club import NAME\n"
        "assert len(zyrt.karate_club().edges) == 78 and zyrt.KarateClub.__name__ == 'KarateClub'\n"
        "assert zyrt.detect([('a', 'b')]).membership == {'b': 0, 'a': 0}\n"
        "from zyrt import Partition, __version__\n"
        "assert set(zyrt.__all__) <= set(dir(zyrt))\n"
    )
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=False)
    assert result.returncode == 0, result.stderr
