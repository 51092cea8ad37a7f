"""The README's console examples, run as a reader would run them.

Every ```console block of the README is a session: a line starting with "$ "
is a command, run by the shell in a copy of examples/, and the lines up to the
next command are what it prints: its standard output and standard error,
merged as a terminal shows them (each stream in its own order; which process
of a pipeline writes first is up to the system). Only what differs from run to run is masked: the stage
times, the thread count, the peak memory and the version.
"""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
README = ROOT / "README.md"
EXAMPLES = ROOT / "examples"

_CONSOLE_BLOCK = re.compile(r"^```console\n(.*?)^```$", re.MULTILINE | re.DOTALL)
_VARYING = [
    (re.compile(r"^(\s*time\s+).*$", re.MULTILINE), r"\1..."),
    (
        re.compile(
            r'^(\s*"(?:read|parse|build|detect|score|sort|write|seconds|peak_resident_bytes|threads|version)": )'
            r"[^,\n]+",
            re.MULTILINE,
        ),
        r"\1...",
    ),
]


def _sessions() -> list[list[tuple[str, str]]]:
    """Each console block as (command, expected output) pairs."""
    sessions = []
    for block in _CONSOLE_BLOCK.findall(README.read_text(encoding="utf-8")):
        steps: list[tuple[str, list[str]]] = []
        for line in block.splitlines():
            if line.startswith("$ "):
                steps.append((line[2:], []))
            else:
                assert steps, f"a console block starts with output, not a command: {line!r}"
                steps[-1][1].append(line)
        sessions.append([(command, "\n".join(output)) for command, output in steps])
    return sessions


def _masked(text: str) -> str:
    for pattern, replacement in _VARYING:
        text = pattern.sub(replacement, text)
    return text.rstrip("\n")


SESSIONS = _sessions()


def test_the_readme_has_console_examples_of_every_example_file():
    commands = " ".join(command for session in SESSIONS for command, _ in session)
    shipped = sorted(path.name for path in EXAMPLES.iterdir())
    assert shipped and all(name in commands for name in shipped), (shipped, commands)


@pytest.mark.parametrize("session", SESSIONS, ids=[session[0][0] for session in SESSIONS])
def test_readme_console_session_prints_what_the_readme_shows(tmp_path, session):
    workspace = tmp_path / "examples"
    shutil.copytree(EXAMPLES, workspace)
    # zyrt and python as the reader's environment has them: this interpreter's.
    environment = {**os.environ, "PATH": f"{Path(sys.executable).parent}{os.pathsep}{os.environ['PATH']}"}
    for command, expected in session:
        result = subprocess.run(
            ["bash", "-c", command],
            cwd=workspace,
            env=environment,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            timeout=60,
            check=False,
        )
        shown = _masked(expected).splitlines()
        out, err = _masked(result.stdout.decode()).splitlines(), _masked(result.stderr.decode()).splitlines()
        assert _interleaves(shown, out, err), f"$ {command}\n{result.stdout.decode()}{result.stderr.decode()}"


def _interleaves(shown: list[str], out: list[str], err: list[str]) -> bool:
    """Whether shown is out and err merged, each in its own order: what a
    terminal shows of two streams, whichever process wrote first."""
    # can[i][j]: shown[: i + j] merges out[:i] and err[:j].
    if len(shown) != len(out) + len(err):
        return False
    can = [[False] * (len(err) + 1) for _ in range(len(out) + 1)]
    can[0][0] = True
    for i in range(len(out) + 1):
        for j in range(len(err) + 1):
            if i and can[i - 1][j] and out[i - 1] == shown[i + j - 1]:
                can[i][j] = True
            if j and can[i][j - 1] and err[j - 1] == shown[i + j - 1]:
                can[i][j] = True
    return can[len(out)][len(err)]
