"""How long each stage took, and on a terminal, which stage is running.

The display is one line on standard error that a background thread redraws,
so it shows the time passing and, where the stage knows it, the share done. A
stage shows up once it has run for a moment; stages known to be long show up
at once, since parts of them hold the interpreter lock (the graph model takes
its edges with it held), and no thread could draw until they are done.
"""

from __future__ import annotations

import contextlib
import shutil
import threading
import time
from collections.abc import Callable, Iterator
from typing import TextIO

_DELAY_SECONDS = 0.3
_REDRAW_SECONDS = 0.2
_CLEAR_LINE = "\r\033[K"


class Progress:
    def __init__(self, stream: TextIO, show: bool) -> None:
        self._stream = stream
        self._show = show
        self.timings: dict[str, float] = {}

    @contextlib.contextmanager
    def stage(
        self, name: str, description: str, announce: bool = False, displayed: bool = True, measured: bool = False
    ) -> Iterator[Callable[[float], None]]:
        """Times the body as stage name; yields a function that takes the share
        done. displayed=False keeps the display off the terminal, as while
        rows go to that same terminal; measured=True shows the share done from
        0% on, for a stage that reports it."""
        display = (
            _Display(self._stream, description, announce, 0.0 if measured else None)
            if self._show and displayed
            else None
        )
        start = time.perf_counter()
        try:
            yield display.set_fraction if display is not None else _ignore
        finally:
            self.timings[name] = time.perf_counter() - start
            if display is not None:
                display.close()


def _ignore(fraction: float) -> None:
    pass


class _Display:
    def __init__(self, stream: TextIO, description: str, announce: bool, fraction: float | None) -> None:
        self._stream = stream
        self._description = description
        self._start = time.monotonic()
        self._fraction = fraction
        self._lock = threading.Lock()
        self._drawn = False
        self._stopped = threading.Event()
        if announce:
            self._draw()
        thread = threading.Thread(target=self._redraw_until_stopped, daemon=True)
        try:
            thread.start()
        except RuntimeError:  # no memory for a thread's stack: the stage runs undisplayed
            self._thread: threading.Thread | None = None
        else:
            self._thread = thread

    def set_fraction(self, fraction: float) -> None:
        self._fraction = fraction

    def close(self) -> None:
        self._stopped.set()
        if self._thread is not None:
            self._thread.join()
        if self._drawn:
            self._stream.write(_CLEAR_LINE)
            self._stream.flush()

    def _redraw_until_stopped(self) -> None:
        if self._stopped.wait(_DELAY_SECONDS):
            return
        while not self._stopped.is_set():
            self._draw()
            self._stopped.wait(_REDRAW_SECONDS)

    def _draw(self) -> None:
        elapsed = time.monotonic() - self._start
        text = f"zyrt: {self._description} ... {elapsed:.0f} s"
        if self._fraction is not None:
            text += f", {self._fraction:.0%}"
        width = shutil.get_terminal_size().columns - 1
        with self._lock:
            self._stream.write(_CLEAR_LINE + text[:width])
            self._stream.flush()
            self._drawn = True
