"""Running one benchmark process: its wall time, its own peak resident size
(from the kernel's accounting of that child alone), and optionally a CPU set,
an address-space limit and a time limit, so that a run that would take the
machine's memory fails on its own instead.
"""

from __future__ import annotations

import contextlib
import os
import re
import resource
import signal
import subprocess
import tempfile
import threading
import time
from dataclasses import dataclass


@dataclass
class Finished:
    seconds: float
    peak_bytes: int  # the child's peak resident size (ru_maxrss)
    status: int  # exit status, or -signal
    stdout: str
    stderr: str
    timed_out: bool = False

    @property
    def ok(self) -> bool:
        return self.status == 0 and not self.timed_out

    def failure(self) -> str:
        """One line saying how the run ended, for a report."""
        if self.timed_out:
            return "stopped at its time limit"
        if self.status < 0:
            return f"killed by signal {signal.Signals(-self.status).name}"
        # A Python traceback: its exceptions in the order raised (a cause first).
        raised = re.findall(r"^([A-Za-z_][\w.]*(?:Error|Exception|Interrupt|Exit)\b.*)$", self.stderr, re.MULTILINE)
        lines = [line.strip() for line in self.stderr.splitlines() if line.strip()]
        said = " -> ".join(text[:160] for text in raised) if raised else (lines[-1][:200] if lines else "")
        return f"exit status {self.status}" + (f": {said}" if said else "")


def usable_cpus() -> list[int]:
    return sorted(os.sched_getaffinity(0))


def run(
    argv: list[str],
    *,
    env: dict[str, str] | None = None,
    cpus: list[int] | None = None,
    memory_limit: int | None = None,
    timeout: float | None = None,
) -> Finished:
    """Runs argv to its end; stdout and stderr go through files, not pipes, so
    that the one wait4 call both reaps the child and reads its resource use."""

    def limit_child() -> None:
        if cpus is not None:
            os.sched_setaffinity(0, cpus)
        if memory_limit is not None:
            resource.setrlimit(resource.RLIMIT_AS, (memory_limit, memory_limit))
        os.setpgrp()  # its own group, so that a time-out stops its helpers too

    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        started = time.perf_counter()
        process = subprocess.Popen(
            argv, stdout=out, stderr=err, stdin=subprocess.DEVNULL, env=env, preexec_fn=limit_child
        )
        expired = threading.Event()

        def stop() -> None:
            expired.set()
            with contextlib.suppress(ProcessLookupError):
                os.killpg(process.pid, signal.SIGKILL)

        timer = threading.Timer(timeout, stop) if timeout else None
        if timer:
            timer.start()
        try:
            _, wait_status, usage = os.wait4(process.pid, 0)
        finally:
            if timer:
                timer.cancel()
        seconds = time.perf_counter() - started
        process.returncode = os.waitstatus_to_exitcode(wait_status)  # reaped here, not by Popen
        out.seek(0)
        err.seek(0)
        return Finished(seconds, usage.ru_maxrss * 1024, process.returncode, out.read(), err.read(), expired.is_set())


def environment(threads_pinned: bool) -> dict[str, str]:
    """This process's environment, with OpenMP pinned to one thread or left to
    its default (all the cores the process may use)."""
    env = dict(os.environ)
    if threads_pinned:
        env["OMP_NUM_THREADS"] = "1"
    else:
        env.pop("OMP_NUM_THREADS", None)
    return env
