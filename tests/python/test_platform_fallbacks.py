"""The portable fallbacks of zyrt._impl._platform, forced on Linux: each gives the
results and files that Linux's own facilities give."""

import io
import json
import os
import signal
import stat
import subprocess
import sys
import threading
import time

import pytest

from zyrt._impl import _platform
from zyrt._impl.input_source import _WaitingReader, loaded
from zyrt._impl.limits import default_threads
from zyrt._impl.output_files import _PARTIAL_NAME, open_output

TRIANGLES = "ann bob\nbob cy\ncy ann\ndee eve\neve fay\nfay dee\ncy dee\n"


@pytest.fixture
def forcing(monkeypatch):
    """forcing(*names) forces those fallbacks in this process from then on."""

    def force(*names):
        monkeypatch.setattr(_platform, "FORCED", frozenset(names))

    force()
    return force


@pytest.mark.parametrize(
    ("setting", "forced"),
    [
        ("", set()),
        ("mmap", {"mmap"}),
        (" tmpfile, flock ,", {"tmpfile", "flock"}),
        ("signals,all", set(_platform.FACILITIES)),
    ],
)
def test_the_setting_names_the_forced_fallbacks(setting, forced):
    assert _platform._forced_fallbacks(setting) == forced


def test_a_misspelt_fallback_is_refused_rather_than_ignored():
    with pytest.raises(ValueError, match=r"names mapp; it takes tmpfile, .* or all"):
        _platform._forced_fallbacks("mapp,flock")


def test_every_fallback_gives_the_same_rows_and_files(tmp_path):
    """The command with all of them forced (the native code's too): the same
    output, from a mapped or read file and from a pipe, the same file with the
    same permissions, and nothing else left in the folder."""
    (tmp_path / "input.txt").write_text(TRIANGLES)
    runs = {}
    for setting in ("", "all"):
        folder = tmp_path / (setting or "linux")
        folder.mkdir()
        env = {**os.environ, "ZYRT_PORTABLE_FALLBACKS": setting}
        command = [sys.executable, "-m", "zyrt"]
        from_file = subprocess.run(
            [*command, "../input.txt", "-q", "-o", "rows.tsv", "--stats", "stats.json"],
            cwd=folder,
            env=env,
            capture_output=True,
            check=False,
            timeout=120,
        )
        from_pipe = subprocess.run(
            [*command, "-", "-f", "json"],
            input=TRIANGLES.encode(),
            env=env,
            capture_output=True,
            check=False,
            timeout=120,
        )
        assert from_file.returncode == 0 and from_pipe.returncode == 0, (from_file.stderr, from_pipe.stderr)
        statistics = json.loads((folder / "stats.json").read_text())
        for measured in ("stages", "seconds", "peak_resident_bytes"):
            del statistics[measured]
        # Every core of the machine without the affinity: more threads than
        # this process may run on, where it is pinned, for the same result.
        del statistics["threads"]
        files = {path.name: stat.S_IMODE(path.stat().st_mode) for path in folder.iterdir()}
        runs[setting] = (from_file.stdout, from_pipe.stdout, (folder / "rows.tsv").read_bytes(), statistics, files)
    assert runs["all"] == runs[""]
    assert sorted(runs[""][-1]) == ["rows.tsv", "stats.json"]


def test_without_affinity_every_core_of_the_machine_is_used(monkeypatch, forcing):
    monkeypatch.setattr(os, "sched_getaffinity", lambda pid: {0}, raising=False)
    assert default_threads() == 1
    forcing("affinity")
    assert default_threads() == os.cpu_count()


def test_without_proc_the_peak_memory_comes_from_getrusage(forcing):
    """In bytes as well (getrusage counts in KiB here), and about as much:
    the kernel updates its two high-water marks at different moments."""
    from_proc = _platform.peak_resident_bytes()
    assert from_proc is not None and from_proc > 10 << 20  # this interpreter and numpy, at least
    forcing("procfs")
    assert _platform.peak_resident_bytes() == pytest.approx(from_proc, rel=0.5)


@pytest.mark.parametrize("fallback", [False, True], ids=["mapped", "read"])
def test_a_file_that_cannot_be_mapped_is_read_whole(tmp_path, forcing, fallback):
    path = tmp_path / "input.txt"
    path.write_bytes(TRIANGLES.encode())
    if fallback:
        forcing("mmap")
    with loaded(str(path)) as content:
        assert bytes(content.data) == TRIANGLES.encode()
        assert isinstance(content.data, bytearray) == fallback


@pytest.mark.parametrize("fallback", [False, True], ids=["unnamed", "named"])
def test_without_unnamed_files_the_content_has_a_name_until_it_replaces_the_target(tmp_path, forcing, fallback):
    target = tmp_path / "rows.tsv"
    target.write_bytes(b"previous\n")
    target.chmod(0o640)
    if fallback:
        forcing("tmpfile")
    with open_output(str(target)) as output:
        with output.writing() as stream:
            stream.write(b"new rows\n")
        partial = [path.name for path in tmp_path.iterdir() if _PARTIAL_NAME.fullmatch(path.name)]
        assert len(partial) == (1 if fallback else 0)
        assert target.read_bytes() == b"previous\n"
        output.commit()
    assert target.read_bytes() == b"new rows\n"
    assert stat.S_IMODE(target.stat().st_mode) == 0o640
    assert sorted(path.name for path in tmp_path.iterdir()) == ["rows.tsv"]


@pytest.mark.parametrize("fallback", [False, True], ids=["flock", "no-locks"])
def test_without_locks_the_leftovers_of_killed_runs_stay(tmp_path, forcing, fallback):
    """A partial file that nobody holds is a killed run's, to be removed;
    where locks cannot tell that, it could be a running writer's, and stays."""
    leftover = tmp_path / ".zyrt-partial-0123456789ab.tmp"
    leftover.write_bytes(b"half")
    if fallback:
        forcing("flock", "tmpfile")
    with open_output(str(tmp_path / "rows.tsv")) as output:
        with output.writing() as stream:
            stream.write(b"rows\n")
        output.commit()
    assert (tmp_path / "rows.tsv").read_bytes() == b"rows\n"
    assert leftover.exists() == fallback


@pytest.mark.parametrize("fallback", [False, True], ids=["caught", "uncaught"])
def test_without_signal_handling_termination_stays_as_it_was(tmp_path, forcing, fallback):
    if fallback:
        forcing("signals", "tmpfile")
    else:
        forcing("tmpfile")
    assert signal.getsignal(signal.SIGTERM) == signal.SIG_DFL
    with open_output(str(tmp_path / "rows.tsv")) as output, output.writing() as stream:
        stream.write(b"rows\n")
        caught = {signal.getsignal(number) != signal.SIG_DFL for number in (signal.SIGTERM, signal.SIGHUP)}
        assert caught == {not fallback}
    assert signal.getsignal(signal.SIGTERM) == signal.SIG_DFL


@pytest.mark.parametrize("fallback", [False, True], ids=["readv-poll", "read-select"])
def test_a_non_blocking_pipe_is_read_to_its_end(forcing, fallback):
    if fallback:
        forcing("pipes")
    read_end, write_end = os.pipe()
    os.set_blocking(read_end, False)
    chunks = [b"0 1\n" * 5000, b"2 3\n" * 3]

    def write_slowly():
        for chunk in chunks:
            time.sleep(0.05)  # the reader finds the pipe empty first
            os.write(write_end, chunk)
        os.close(write_end)

    writer = threading.Thread(target=write_slowly)
    writer.start()
    try:
        with io.BufferedReader(_WaitingReader(read_end)) as reader:
            assert reader.read() == b"".join(chunks)
    finally:
        writer.join()
        os.close(read_end)
