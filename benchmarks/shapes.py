"""Graph shapes that stress one part of the detector: a long path (every vote
a tie), a clique (every neighbourhood the whole graph), both through the
native profile program; and a graph of very many nodes and few edges through
the package and through _zyrt_core, each under a memory limit.
"""

from __future__ import annotations

import json
import re
import sys
from pathlib import Path

import child

HERE = Path(__file__).resolve().parent
GIB = 1 << 30


def profile(
    binary: Path, raw: Path, repeats: int, memory_limit: int | None = None, timeout: float | None = None
) -> dict | None:
    """core_profile's JSON for one graph, or None without the program."""
    if not binary.exists():
        return None
    finished = child.run([str(binary), str(raw), str(repeats)], memory_limit=memory_limit, timeout=timeout)
    if not finished.ok:
        return {"error": finished.failure()}
    found = json.loads(finished.stdout)
    found["peak_bytes"] = finished.peak_bytes
    return found


def memory_limit_for(wanted: int) -> int:
    """wanted, or half the memory now available if that is less."""
    with open("/proc/meminfo") as info:
        for line in info:
            if line.startswith("MemAvailable:"):
                return min(wanted, int(line.split()[1]) * 1024 // 2)
    return wanted


def huge(raw: Path, ways: list[str], memory_limit: int, timeout: float) -> dict:
    """Each way in its own process under the limit: its time and peak, or how
    far it got and how it ended."""
    results = {}
    for way in ways:
        finished = child.run(
            [sys.executable, str(HERE / "huge.py"), way, str(raw)], memory_limit=memory_limit, timeout=timeout
        )
        stages = re.findall(r"^stage: (.+)$", finished.stderr, re.MULTILINE)
        row = {
            "ok": finished.ok,
            "peak_bytes": finished.peak_bytes,
            "wall_s": finished.seconds,
            "last_stage": stages[-1] if stages else None,
        }
        if finished.ok:
            row.update(json.loads(finished.stdout))
        else:
            row["error"] = finished.failure()
        results[way] = row
    return results
