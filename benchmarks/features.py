"""What the zyrt under test offers, found out when the benchmark runs, so that
the harness measures every path that exists and reports the others as not
available instead of failing.
"""

from __future__ import annotations

import inspect
import re
import subprocess
import sys
from dataclasses import asdict, dataclass
from pathlib import Path


@dataclass
class Features:
    detect_threads: bool  # zyrt.detect(..., threads=N)
    command_threads: bool  # zyrt --threads N
    command_stats: str | None  # zyrt --stats [FILE]: None, "flag" or "file"
    native_model: bool  # zyrt._native.Model(n, edges).detect(max_iter)
    native_threads: list[str]  # which of Model's "model" (constructor) and "detect" take threads=
    read_edge_list: bool  # zyrt.read_edge_list(path)

    def as_dict(self) -> dict:
        return asdict(self)


def command_line() -> list[str]:
    """The zyrt command as its users run it: the script installed beside this
    interpreter, else the package run as a module."""
    script = Path(sys.executable).with_name("zyrt")
    return [str(script)] if script.exists() else [sys.executable, "-m", "zyrt"]


def _takes_keyword(function, name: str) -> bool:
    try:
        return name in inspect.signature(function).parameters
    except (TypeError, ValueError):  # a native function: pybind11 writes its signature in the docstring
        return re.search(rf"\b{name}\s*:", function.__doc__ or "") is not None


def discover() -> Features:
    import zyrt

    help_text = subprocess.run(command_line() + ["--help"], capture_output=True, text=True).stdout
    stats = re.search(r"--stats(?:[ =]([A-Z]+))?", help_text)
    try:
        from zyrt import _native

        model = _native.Model
        native = callable(getattr(model, "detect", None))
    except (ImportError, AttributeError):
        model, native = None, False
    native_threads = (
        []
        if not native
        else [
            place
            for place, function in (("model", model.__init__), ("detect", model.detect))
            if _takes_keyword(function, "threads")
        ]
    )
    return Features(
        detect_threads=_takes_keyword(zyrt.detect, "threads"),
        command_threads=re.search(r"--threads\b", help_text) is not None,
        command_stats=None if stats is None else ("file" if stats.group(1) else "flag"),
        native_model=native,
        native_threads=native_threads,
        read_edge_list=callable(getattr(zyrt, "read_edge_list", None)),
    )
