"""Runs the zyrt command as people do, for the tests of what it prints."""

import subprocess
import sys


def run_zyrt(*arguments, cwd):
    """The command with these arguments in the folder cwd, its standard
    input empty; its output and errors as text."""
    return subprocess.run(
        [sys.executable, "-m", "zyrt", *map(str, arguments)],
        capture_output=True,
        cwd=cwd,
        stdin=subprocess.DEVNULL,
        check=False,
        text=True,
    )
