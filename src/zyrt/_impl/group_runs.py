"""Many detections on a number of threads: groups side by side, one thread
each, but for a group larger than its share of the work, which runs alone on
all the threads.

The native detector releases the interpreter lock while it numbers, builds
and sweeps, so detections on Python threads run in parallel; only the Python
work around each one takes turns. Groups side by side use the threads better
than one group on all of them (whose sweeps scale less than linearly), as
long as no group is so large that the others would be done long before it.
A group's result does not depend on the thread that runs it nor on how many
threads it gets, so the schedule changes the time alone.
"""

from __future__ import annotations

import math
import threading
from collections.abc import Callable, Iterable
from typing import TypeVar, cast

import numpy as np
import numpy.typing as npt

Outcome = TypeVar("Outcome")
Detect = Callable[[int, int], Outcome]  # (group, threads) -> the group's outcome


def run_groups(edge_counts: npt.NDArray[np.integer], detect: Detect[Outcome], threads: int) -> list[Outcome]:
    """detect(group, threads) for every group 0 .. len(edge_counts) - 1, with
    the outcomes in group order.

    A group that holds more than its share of the edges (more than a
    1/threads part of all of them) is large: the large groups run first, one
    after another, each on all the threads. The others then run side by side,
    each on one thread, `threads` of them at a time, so that together they
    hold no more edges than the table. When groups fail, the error raised is
    that of the first of them in group order; the groups after it may not run.
    """
    count = len(edge_counts)
    outcomes: list[Outcome | None] = [None] * count
    failures: dict[int, BaseException] = {}
    total = int(np.sum(edge_counts))
    large = set(np.flatnonzero(edge_counts * threads > total).tolist()) if threads > 1 else set()
    for group in sorted(large):
        try:
            outcomes[group] = detect(group, threads)
        except Exception as error:
            failures[group] = error
            break
    small = [group for group in range(min(failures, default=count)) if group not in large]
    failures.update(_side_by_side(small, detect, min(threads, len(small)), outcomes))
    if failures:
        raise failures[min(failures)]
    return cast("list[Outcome]", outcomes)


def _side_by_side(
    groups: list[int], detect: Detect[Outcome], workers: int, outcomes: list[Outcome | None]
) -> dict[int, BaseException]:
    """Each group on one thread, on `workers` threads at once, taking the
    groups in order; the failures by group."""
    queue = _GroupQueue(groups)

    def work() -> None:
        while (group := queue.next()) is not None:
            try:
                outcomes[group] = detect(group, 1)
            except BaseException as error:
                queue.failed(group, error)

    if workers <= 1:
        work()
        return queue.failures
    crew = [threading.Thread(target=work, name=f"zyrt-groups-{n}") for n in range(workers)]
    for thread in crew:
        thread.start()
    try:
        for thread in crew:
            thread.join()
    except BaseException:  # Ctrl-C reaches the main thread: no further group starts
        queue.stop()
        for thread in crew:
            thread.join()
        raise
    return queue.failures


class _GroupQueue:
    """Hands out groups in ascending order to the threads that ask, none past
    the first group that failed: every group before a failed one has been
    handed out already, so the first failure in group order is always met."""

    def __init__(self, groups: Iterable[int]) -> None:
        self._groups = iter(groups)
        self._lock = threading.Lock()
        self._last = math.inf  # no group beyond this one is handed out
        self.failures: dict[int, BaseException] = {}

    def next(self) -> int | None:
        with self._lock:
            group = next(self._groups, None)
            return None if group is None or group > self._last else group

    def failed(self, group: int, error: BaseException) -> None:
        with self._lock:
            self.failures[group] = error
            self._last = min(self._last, group)

    def stop(self) -> None:
        with self._lock:
            self._last = -1
