"""The zyrt command, run as a subprocess the way people run it."""

import gzip
import io
import json
import os
import pty
import random
import subprocess
import sys
import weakref
from pathlib import Path

import pytest

import core_or_reference
from zyrt._impl import command as command_module
from zyrt._impl.progress import Progress

# Two triangles joined by one edge, with text labels and a weight column.
TRIANGLES = "source,target,weight\nann,bob,1\nbob,cy,2\ncy,ann,1\ndee,eve,1\neve,fay,1\nfay,dee,1\ncy,dee,0.5\n"
TRIANGLES_ROWS = [("fay", 1), ("eve", 1), ("dee", 1), ("cy", 0), ("bob", 0), ("ann", 0)]


def zyrt(*arguments, stdin=None, cwd=None, env=None):
    """Runs the command; stdin is the bytes piped to it (without them, its
    standard input is /dev/null, as from a terminal-less shell)."""
    given = {"input": stdin} if stdin is not None else {"stdin": subprocess.DEVNULL}
    return subprocess.run(
        [sys.executable, "-m", "zyrt", *map(str, arguments)],
        **given,
        capture_output=True,
        cwd=cwd,
        env=env,
        check=False,
    )


def rows(stdout):
    return [tuple(line.split("\t")) for line in stdout.decode().splitlines()]


def as_labels(membership):
    return [(label, int(community)) for label, community in membership]


@pytest.fixture
def triangles(tmp_path):
    path = tmp_path / "triangles.csv"
    path.write_text(TRIANGLES)
    return path


def test_labels_are_preserved_and_rows_follow_the_detector(triangles):
    result = zyrt(triangles)
    assert result.returncode == 0
    assert as_labels(rows(result.stdout)) == TRIANGLES_ROWS


def test_rows_equal_the_detector_on_the_same_ids(tmp_path):
    """Labels become ids in order of first appearance, and rows come in the
    order of the dict that the native module returns."""
    edges = [(7, 3), (3, 9), (9, 7), (40, 41), (41, 42), (42, 40), (9, 40), (100, 100)]
    path = tmp_path / "edges.txt"
    path.write_text("".join(f"{u} {v}\n" for u, v in edges))
    labels = list(dict.fromkeys(label for edge in edges for label in edge))
    ids = {label: position for position, label in enumerate(labels)}
    expected = core_or_reference.fit_predict(len(labels), [(ids[u], ids[v]) for u, v in edges], max_iter=3)
    result = zyrt(path, "--max-iter", 3)
    assert rows(result.stdout) == [(str(labels[node]), str(community)) for node, community in expected.items()]


def test_formats(triangles, tmp_path):
    as_json = zyrt(triangles, "--format", "json", "--quiet")
    assert json.loads(as_json.stdout) == [{"node": node, "community": c} for node, c in TRIANGLES_ROWS]
    integers = tmp_path / "integers.txt"
    integers.write_text("1 2\n2 3\n")
    assert json.loads(zyrt(integers, "-f", "json").stdout)[0] == {"node": 3, "community": 0}

    as_csv = zyrt(triangles, "--format", "csv").stdout.decode().splitlines()
    assert as_csv[0] == "node,community"
    assert as_csv[1:] == [f"{node},{c}" for node, c in TRIANGLES_ROWS]

    quoted = tmp_path / "quoted.csv"
    quoted.write_text('"Smith, J",Lee\n')
    assert zyrt(quoted, "-f", "csv").stdout.decode().splitlines()[1:] == ["Lee,0", '"Smith, J",0']


def test_format_follows_the_output_file_unless_given(triangles, tmp_path):
    assert zyrt(triangles, "-o", tmp_path / "out.json").returncode == 0
    assert json.loads((tmp_path / "out.json").read_text())[0] == {"node": "fay", "community": 1}
    assert zyrt(triangles, "-o", tmp_path / "out.csv").returncode == 0
    assert (tmp_path / "out.csv").read_text().startswith("node,community\nfay,1\n")
    assert zyrt(triangles, "-o", tmp_path / "rows.json", "-f", "tsv").returncode == 0
    assert (tmp_path / "rows.json").read_text().startswith("fay\t1\n")
    assert zyrt(triangles, "-o", tmp_path / "out.txt").returncode == 0
    assert (tmp_path / "out.txt").read_text().startswith("fay\t1\n")


def test_comments_header_and_extra_columns(tmp_path):
    path = tmp_path / "commented.tsv"
    path.write_text("# exported graph\n% with a weight column\nfrom\tto\tweight\n1\t2\t0.5\n\n2\t3\t1\n# end\n")
    result = zyrt(path)
    assert result.returncode == 0
    assert [node for node, _ in rows(result.stdout)] == ["3", "2", "1"]
    stderr = result.stderr.decode()
    assert stderr.count("warning") == 1
    assert "ignoring the columns after the second" in stderr
    assert "header       'from\\tto\\tweight' (skipped)" in stderr
    without_header = [node for node, _ in rows(zyrt(path, "--no-header").stdout)]
    assert without_header == ["3", "2", "1", "to", "from"]


def test_compressed_files_and_standard_input(triangles, tmp_path):
    compressed = tmp_path / "triangles.csv.gz"
    compressed.write_bytes(gzip.compress(TRIANGLES.encode()))
    expected = rows(zyrt(triangles).stdout)
    assert rows(zyrt(compressed).stdout) == expected
    assert rows(zyrt("-", stdin=TRIANGLES.encode()).stdout) == expected
    assert rows(zyrt("-", stdin=compressed.read_bytes()).stdout) == expected
    # gzip is recognised by its content, not its name
    disguised = tmp_path / "triangles.txt"
    disguised.write_bytes(compressed.read_bytes())
    assert rows(zyrt(disguised).stdout) == expected


def test_embedded_karate_club():
    result = zyrt()
    assert result.returncode == 0
    members = sorted(int(node) for node, _ in rows(result.stdout))
    assert members == list(range(1, 35))
    stderr = result.stderr.decode()
    assert stderr.startswith("zyrt: Zachary's karate club: 34 nodes, 78 edges\n")
    assert "adjusted Rand index" in stderr and "normalised mutual information" in stderr
    # each community is listed with its members, as the rows assign them
    listed = {}
    for line in stderr.splitlines():
        if line.startswith("  community "):
            number, members = line.removeprefix("  community ").split(" ", 1)
            listed.update((member, number) for member in members.split(": ")[1].split())
    assert listed == dict(rows(result.stdout))
    assert zyrt("--quiet").stderr == b""


def test_summary_on_standard_error_and_nothing_without_a_terminal(triangles):
    result = zyrt(triangles)
    summary = result.stderr.decode()
    assert f"\nzyrt: {str(triangles)!r}: 6 nodes, 7 edges\n" in summary
    assert "communities  2 (largest 3, 3)" in summary
    assert "modularity   0.3571" in summary
    assert "detect" in summary and "time" in summary
    assert "\r" not in summary  # no progress display when standard error is a file


@pytest.mark.parametrize(
    ("arguments", "stdin", "status", "message"),
    [
        (["missing.txt"], None, 1, "zyrt: error: cannot read 'missing.txt': no such file"),
        (["."], None, 1, "zyrt: error: cannot read '.': it is a directory"),
        (["bad.txt"], None, 1, "zyrt: error: 'bad.txt', line 3: expected two node labels: '4'"),
        (["binary.txt"], None, 1, "zyrt: error: 'binary.txt', line 2 is not UTF-8 text: b'\\xff 2'"),
        (["comments.txt"], None, 1, "zyrt: error: 'comments.txt' has no edges"),
        (["broken.gz"], None, 1, "zyrt: error: 'broken.gz' is not a valid gzip file"),
        (["-"], b"", 1, "zyrt: error: standard input has no edges"),
        (
            ["good.txt", "--format", "xml"],
            None,
            2,
            "zyrt: error: argument -f/--format: invalid choice: 'xml'",
        ),
        (
            ["good.txt", "--max-iter", "ten"],
            None,
            2,
            "zyrt: error: argument --max-iter: expected a whole number",
        ),
        (
            ["good.txt", "--max-iter", "2.5"],
            None,
            2,
            "zyrt: error: argument --max-iter: expected a whole number",
        ),
        (
            ["good.txt", "--max-iter", "-1"],
            None,
            2,
            "zyrt: error: argument --max-iter: expected 0 to 2147483647",
        ),
        (["good.txt", "--colour"], None, 2, "zyrt: error: unrecognized arguments: --colour"),
        (
            ["good.txt", "-o", "nowhere/out.tsv"],
            None,
            1,
            "zyrt: error: cannot write 'nowhere/out.tsv': no directory",
        ),
        (["good.txt", "-o", "."], None, 1, "zyrt: error: cannot write '.': it is a directory"),
        (
            ["good.txt", "--plot", "picture.bmpx"],
            None,
            1,
            "zyrt: error: cannot draw 'picture.bmpx': unknown image format",
        ),
    ],
)
def test_bad_input_gives_one_line_and_a_failure_status(tmp_path, arguments, stdin, status, message):
    (tmp_path / "good.txt").write_text("1 2\n")
    (tmp_path / "bad.txt").write_text("1 2\n2 3\n4\n")
    (tmp_path / "binary.txt").write_bytes(b"1 2\n\xff 2\n")
    (tmp_path / "comments.txt").write_text("# no edges here\n\n")
    (tmp_path / "broken.gz").write_bytes(gzip.compress(random.Random(0).randbytes(1000))[:500])
    result = zyrt(*arguments, stdin=stdin, cwd=tmp_path)
    assert result.returncode == status
    assert result.stdout == b""
    lines = result.stderr.decode().splitlines()
    assert len(lines) == 1, lines
    assert lines[0].startswith(message)


def test_output_file_is_written_whole_or_not_at_all(tmp_path):
    output = tmp_path / "out.tsv"
    output.write_text("previous result\n")
    os.chmod(output, 0o640)
    (tmp_path / "bad.txt").write_text("1 2\n3\n")
    assert zyrt(tmp_path / "bad.txt", "-o", output).returncode == 1
    assert output.read_text() == "previous result\n"

    (tmp_path / "good.txt").write_text("1 2\n")
    assert zyrt(tmp_path / "good.txt", "-o", output).returncode == 0
    assert output.read_text() == "2\t0\n1\t0\n"
    assert output.stat().st_mode & 0o777 == 0o640  # a replaced file keeps its permissions
    assert sorted(path.name for path in tmp_path.iterdir()) == ["bad.txt", "good.txt", "out.tsv"]


def png_size(path):
    data = path.read_bytes()
    assert data.startswith(b"\x89PNG\r\n\x1a\n")
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def test_plot_draws_the_graph_or_the_size_distribution(tmp_path):
    """A small graph is drawn (a square figure); a large one gets the chart
    of community sizes (a wide figure)."""
    assert zyrt("--plot", tmp_path / "karate.png", "--quiet").returncode == 0
    width, height = png_size(tmp_path / "karate.png")
    assert width < 1.3 * height

    rings = tmp_path / "rings.txt"  # rings of five nodes: more nodes than a drawing can show
    rings.write_text("".join(f"{r * 5 + i} {r * 5 + (i + 1) % 5}\n" for r in range(700) for i in range(5)))
    assert zyrt(rings, "--plot", tmp_path / "rings.png", "--quiet").returncode == 0
    width, height = png_size(tmp_path / "rings.png")
    assert width > 1.3 * height


def test_plot_without_matplotlib_says_what_to_install(tmp_path):
    code = "import sys; sys.modules['matplotlib'] = None\nfrom zyrt._impl.cli import main; sys.exit(main(sys.argv[1:]))"
    result = subprocess.run(
        [sys.executable, "-c", code, "--plot", "karate.png"],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        cwd=tmp_path,
        check=False,
    )
    assert result.returncode == 1
    assert result.stderr == b"zyrt: error: --plot needs matplotlib: pip install 'zyrt[plot]'\n"
    assert list(tmp_path.iterdir()) == []  # checked before any work was done


def test_console_script_and_version():
    script = Path(sys.executable).with_name("zyrt")
    result = subprocess.run([script, "--version"], capture_output=True, check=False)
    assert result.returncode == 0
    assert result.stdout.decode().startswith("zyrt ")
    assert "usage: zyrt" in subprocess.run([script, "--help"], capture_output=True, check=False).stdout.decode()


def run_with_terminal_stderr(*arguments):
    """Runs zyrt with standard error on a pseudo-terminal; returns what it showed."""
    controller, terminal = pty.openpty()
    process = subprocess.Popen(
        [sys.executable, "-m", "zyrt", *map(str, arguments)],
        stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL,
        stderr=terminal,
    )
    os.close(terminal)
    shown = b""
    while True:
        try:
            chunk = os.read(controller, 1 << 16)
        except OSError:  # the terminal's other end was closed
            break
        if not chunk:
            break
        shown += chunk
    os.close(controller)
    assert process.wait() == 0
    return shown.decode()


def test_progress_on_a_terminal_for_large_inputs_and_never_when_quiet(tmp_path):
    """Large inputs announce their long stages at once, so this does not
    depend on how fast the machine is; each line is cleared afterwards."""
    large = tmp_path / "large.txt"
    large.write_text("".join(f"{i} {(i * 7 + 1) % 50_000}\n" for i in range(command_module._LARGE_EDGE_COUNT)))
    shown = run_with_terminal_stderr(large)
    assert "\r\x1b[Kzyrt: building the graph model ..." in shown
    assert "\r\x1b[Kzyrt: detecting communities ..." in shown
    summary_start = shown.index(f"zyrt: {str(large)!r}:")
    assert shown[:summary_start].endswith("\r\x1b[K")  # the display is gone before the summary
    assert run_with_terminal_stderr(large, "--quiet") == ""


def test_progress_draws_only_when_shown_and_always_times():
    stream = io.StringIO()
    progress = Progress(stream, show=True)
    with progress.stage("build", "building", announce=True) as report:
        report(0.25)
    assert stream.getvalue().startswith("\r\x1b[Kzyrt: building ... 0 s")
    assert stream.getvalue().endswith("\r\x1b[K")
    hidden = io.StringIO()
    silent = Progress(hidden, show=False)
    with silent.stage("build", "building", announce=True) as report:
        report(0.5)
    assert hidden.getvalue() == ""
    assert set(progress.timings) == set(silent.timings) == {"build"}


@pytest.mark.parametrize("plot", [False, True])
def test_the_command_detects_without_the_edges_unless_it_draws_them(tmp_path, monkeypatch, capsys, plot):
    """The edges are let go once the model is built, so that detection, where
    memory peaks, runs without them; the summary says what it said before.
    A plot draws the edges, which are then kept."""
    from zyrt._impl import cli

    graph = tmp_path / "graph.txt"
    graph.write_text("1 2\n2 3\n3 1\n3 4\n4 4\n4 5\n5 6\n6 4\n1 2\n")
    arguments = [str(graph), "-o", str(tmp_path / "rows.tsv"), "--stats", str(tmp_path / "stats.json")]
    if plot:
        pytest.importorskip("matplotlib")
        arguments += ["--plot", str(tmp_path / "plot.svg")]
    expected = zyrt(*arguments, "--summary", "5")
    built_from = []
    build, detect = command_module.build_model, command_module.detect_communities

    def build_model(node_count, edges, threads, report):
        built_from.append(weakref.ref(edges))
        return build(node_count, edges, threads, report)

    def detect_communities(model, max_iter, threads):
        assert (built_from[0]() is not None) == plot
        return detect(model, max_iter, threads)

    monkeypatch.setattr(command_module, "build_model", build_model)
    monkeypatch.setattr(command_module, "detect_communities", detect_communities)
    assert cli.main([*arguments, "--summary", "5"]) == 0
    assert len(built_from) == 1
    summary = capsys.readouterr().err
    timeless = [line for line in summary.splitlines() if not line.lstrip().startswith("time")]
    assert timeless == [line for line in expected.stderr.decode().splitlines() if not line.lstrip().startswith("time")]
    assert "9 edges" in summary and "modularity" in summary
    stats = json.loads((tmp_path / "stats.json").read_text())
    assert stats["edges"] == 9
