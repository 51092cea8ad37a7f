"""The zyrt command and networkit's PLP from the same edge-list file to a
written result, each a process of its own as its users run it: wall time
from start to exit (interpreter start and imports included), the process's
peak resident size, and the time of each stage.
"""

from __future__ import annotations

import json
import re
import statistics
import sys
from pathlib import Path

import child
import features as features_module

HERE = Path(__file__).resolve().parent
# Fields of the command's statistics with one item per community.
PER_COMMUNITY = ("community_summary", "community_sizes")


def _json_in(text: str) -> dict | None:
    """The last JSON object in text: a line of its own, or the span of braces."""
    for line in reversed(text.strip().splitlines()):
        if line.startswith("{"):
            try:
                return json.loads(line)
            except ValueError:
                break
    start, end = text.find("{"), text.rfind("}")
    if 0 <= start < end:
        try:
            return json.loads(text[start : end + 1])
        except ValueError:
            pass
    return None


def summary_stages(stderr: str) -> dict[str, float]:
    """Seconds per stage from the summary's "time" line ("read 12 ms, parse 1.2 s, ...")."""
    for line in stderr.splitlines():
        if line.strip().startswith("time "):
            return {
                stage: float(value) / (1000 if unit == "ms" else 1)
                for stage, value, unit in re.findall(r"(\w+) ([\d.]+) (ms|s)\b", line)
            }
    return {}


def stats_stages(stats: dict | None) -> dict[str, float]:
    """Seconds per stage from machine-readable statistics, where they hold a
    table of numbers under a name that says so."""
    for key in ("stages", "timings", "times", "seconds", "time"):
        table = (stats or {}).get(key)
        if isinstance(table, dict) and table and all(isinstance(value, (int, float)) for value in table.values()):
            return {str(stage): float(value) for stage, value in table.items()}
    return {}


def _repeat(argv: list[str], out: Path, repeats: int, **how) -> dict:
    runs = []
    for _ in range(repeats):
        finished = child.run(argv, **how)
        if not finished.ok:
            return {"error": finished.failure()}
        runs.append(finished)
        out.unlink(missing_ok=True)
    return {
        "seconds": statistics.median(run.seconds for run in runs),
        "peak_bytes": max(run.peak_bytes for run in runs),
        "runs": [run.seconds for run in runs],
        "last": runs[-1],
    }


def ours(
    edges: Path,
    out: Path,
    repeats: int,
    found: features_module.Features,
    threads: int | None = None,
    cpus: list[int] | None = None,
    with_stages: bool = True,
) -> dict:
    """zyrt FILE -o OUT -q, timed; then once more with its summary (or its
    machine-readable statistics) for the time of each stage."""
    base = features_module.command_line() + [str(edges), "-o", str(out)]
    if threads is not None:
        if not found.command_threads:
            return {"error": "the command has no --threads"}
        base += ["--threads", str(threads)]
    how = {"env": child.environment(threads_pinned=False), "cpus": cpus}
    result = _repeat(base + ["-q"], out, repeats, **how)
    result.pop("last", None)
    result["threads"] = threads
    if "error" in result or not with_stages:
        return result

    stats_path = out.with_suffix(".stats.json")
    extra = {"file": ["--stats", str(stats_path)], "flag": ["--stats"]}.get(found.command_stats, [])
    described = child.run(base + extra, **how)
    out.unlink(missing_ok=True)
    if described.ok:
        stats = None
        if found.command_stats == "file" and stats_path.exists():
            stats = _json_in(stats_path.read_text())
        elif found.command_stats == "flag":
            stats = _json_in(described.stderr) or _json_in(described.stdout)
        # The per-community lists run to megabytes on large files; the results keep the figures.
        result["stats"] = {key: value for key, value in (stats or {}).items() if key not in PER_COMMUNITY} or None
        result["stages"] = stats_stages(stats) or summary_stages(described.stderr)
        result["described_seconds"] = described.seconds
    stats_path.unlink(missing_ok=True)
    return result


def networkit(edges: Path, out: Path, repeats: int, threads: int | None = None, cpus: list[int] | None = None) -> dict:
    """networkit's reader, PLP and partition writer; threads=None leaves it at
    its default thread count."""
    argv = [sys.executable, str(HERE / "networkit_file.py"), str(edges), str(out)]
    if threads is not None:
        argv += ["--threads", str(threads)]
    result = _repeat(argv, out, repeats, env=child.environment(threads_pinned=threads == 1), cpus=cpus)
    last = result.pop("last", None)
    if last is not None:
        reported = _json_in(last.stdout) or {}
        result["stages"] = reported.get("stages", {})
        result["threads"] = reported.get("threads")
        result["communities"] = reported.get("communities")
    return result
