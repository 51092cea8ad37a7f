"""The targets of the performance issues, each with the figure measured in
this run and whether it holds; a target whose figure this run did not
measure says so and why.
"""

from __future__ import annotations

from dataclasses import asdict, dataclass


@dataclass
class Target:
    issue: str
    what: str
    measured: float | None
    limit: float | None  # the figure must be at most this (or at least, with at_least)
    at_least: bool = False
    note: str = ""

    @property
    def verdict(self) -> str:
        if self.measured is None:
            return "not measured"
        if self.limit is None:
            return "reported"
        holds = self.measured >= self.limit if self.at_least else self.measured <= self.limit
        return "holds" if holds else "does not hold"

    def line(self) -> str:
        figure = "-" if self.measured is None else f"{self.measured:.2f}"
        bound = "" if self.limit is None else f" (target {'>=' if self.at_least else '<='} {self.limit:g})"
        note = f" [{self.note}]" if self.note else ""
        return f"{self.issue}: {self.what}: {figure}{bound}: {self.verdict}{note}"

    def as_dict(self) -> dict:
        return dict(asdict(self), verdict=self.verdict)


def _get(tree: dict | None, *keys):
    for key in keys:
        if not isinstance(tree, dict) or key not in tree:
            return None
        tree = tree[key]
    return tree


def _ratio(ours: float | None, theirs: float | None) -> float | None:
    return ours / theirs if ours is not None and theirs else None


def _path_targets(results: dict) -> list[Target]:
    rows = _get(results, "paths", "headline", "rows") or {}
    found = []
    for path, what, limit in (
        ("detect-int32", "zyrt.detect(int32 array), headline, x igraph LPA end to end from the same array", 0.25),
        ("detect-int64", "zyrt.detect(int64 array), headline, x igraph LPA end to end from the same array", 0.25),
        ("detect-list", "zyrt.detect(list of int pairs), headline, x igraph LPA end to end from the same list", 0.5),
        ("core-list", "_zyrt_core.ZYRT_Core(n, list).fit_predict(), headline, x igraph LPA from the same list", 0.25),
    ):
        row = rows.get(path) or {}
        found.append(
            Target(
                "issue 9",
                what,
                row.get("ratio"),
                limit,
                note="not measured in this run" if not row else row.get("error", ""),
            )
        )
    peaks = [("headline", rows.get("detect-int32"))] + list((_get(results, "paths", "memory") or {}).items())
    for key, row in peaks:
        if row:
            found.append(
                Target(
                    "issue 9",
                    f"zyrt.detect(int32 array) peak bytes per edge, caller's array "
                    f"included ({key}, {row.get('edges', 0):,} edges)",
                    row.get("peak_bytes_per_edge"),
                    48,
                )
            )
    return found


def _command_row(file: dict | None, threads: str) -> tuple[dict | None, str]:
    ours = _get(file, "ours") or {}
    if threads in ours and "error" not in ours[threads]:
        return ours[threads], ""
    if threads == "1" and "default" in ours:
        return ours["default"], "the command has no --threads: its default run"
    return None, "not measured in this run"


def _command_targets(results: dict) -> list[Target]:
    files = _get(results, "command") or {}
    found = []
    for key, label in (("2M", "2M-edge"), ("20M", "20M-edge")):
        file = files.get(key)
        ours, note = _command_row(file, "1")
        pinned = _get(file, "networkit", "1", "seconds")
        found.append(
            Target(
                "issue 9",
                f"command on the {label} file, file to written result, one thread of ours, "
                "x networkit PLP on one thread with its own reader",
                _ratio(_get(ours, "seconds"), pinned),
                0.6,
                note=note,
            )
        )
    file = files.get("20M")
    ours, note = _command_row(file, "1")
    found.append(
        Target(
            "issue 9",
            "command's peak resident memory on the 20M-edge file, x networkit's (one thread each)",
            _ratio(_get(ours, "peak_bytes"), _get(file, "networkit", "1", "peak_bytes")),
            1.0,
            note=note,
        )
    )
    ours, note = _command_row(file, "default")
    found.append(
        Target(
            "issue 10",
            "command on the 20M-edge file at its default thread count, x networkit PLP "
            "at its default thread count, own reader",
            _ratio(_get(ours, "seconds"), _get(file, "networkit", "default", "seconds")),
            0.4,
            note=note,
        )
    )
    return found


def _shape_targets(results: dict) -> list[Target]:
    shapes = _get(results, "shapes") or {}
    headline = shapes.get("headline") or {}
    path = shapes.get("path") or {}
    clique = shapes.get("clique") or {}
    found = [
        Target("issue 9", "model bytes per edge (headline, native profile)", headline.get("model_bytes_per_edge"), 28)
    ]
    found.append(
        Target(
            "issue 9",
            f"tie-heavy: fit_predict ns per adjacency entry per sweep on the "
            f"{path.get('name', 'path')}, x the headline's",
            _ratio(path.get("ns_per_entry_sweep"), headline.get("ns_per_entry_sweep")),
            2.0,
            note=path.get("error", ""),
        )
    )
    found.append(
        Target(
            "issue 9",
            f"dense: construction seconds of the {clique.get('name', 'clique')} (was 25 s for 3000 nodes)",
            clique.get("construct_s"),
            None,
            note=clique.get("error", ""),
        )
    )
    huge = _get(results, "huge") or {}
    detect = _get(huge, "ways", "detect-int32") or {}
    fits = None if not detect else (1.0 if detect.get("ok") else 0.0)
    nodes = f"{huge['nodes']:,}" if huge.get("nodes") else "very many"
    found.append(
        Target(
            "issue 9",
            f"a graph of {nodes} nodes and few edges through "
            "zyrt.detect(int32 array) fits under the memory limit (1 = yes)",
            fits,
            1.0,
            at_least=True,
            note=detect.get("error", ""),
        )
    )
    return found


def _thread_targets(results: dict) -> list[Target]:
    found = []
    igraph_int32 = _get(results, "paths", "headline", "rows", "igraph-lpa-int32", "end_to_end_s")
    scaled = _get(results, "threads") or {}
    headline = _get(scaled, "headline", "cores", "all", "rows", "default", "detect_s") or _get(
        results, "paths", "headline", "rows", "detect-int32", "end_to_end_s"
    )
    found.append(
        Target(
            "issue 10",
            "zyrt.detect(int32 array), headline, default thread count, x igraph LPA end to end from the same array",
            _ratio(headline, igraph_int32),
            0.1,
        )
    )
    for key, entry in scaled.items():
        for cores, measured in (entry.get("cores") or {}).items():
            rows = measured.get("rows") or {}
            where = f"{key}, {'all' if cores == 'all' else cores} cores"
            for stage, label, limit in (("construct_s", "construction", 4.0), ("propagate_s", "propagation", 2.5)):
                one, eight = _get(rows, "1", stage), _get(rows, "8", stage)
                found.append(
                    Target(
                        "issue 10",
                        f"{label} 8 threads against 1 ({where}), speed-up",
                        _ratio(one, eight),
                        limit if cores == "all" else None,
                        at_least=True,
                        note="" if one else "no thread count to ask for in this build",
                    )
                )
            if cores != "all":
                ours = _get(rows, "default", "command_s")
                theirs = _get(measured, "networkit_default", "seconds")
                found.append(
                    Target(
                        "issue 10",
                        f"command at its default thread count, x networkit PLP at its "
                        f"default ({where}, {entry.get('edges_file', '')})",
                        _ratio(ours, theirs),
                        0.4,
                    )
                )
                if key == "headline":  # where igraph was measured
                    found.append(
                        Target(
                            "issue 10",
                            f"zyrt.detect(int32 array) at its default thread count "
                            f"({where}), x igraph LPA end to end from the same array",
                            _ratio(_get(rows, "default", "detect_s"), igraph_int32),
                            0.1,
                        )
                    )
    baseline = _get(results, "graphs", "headline", "tools")
    if baseline:
        by_tool = {row["tool"]: row for row in baseline}
        if "zyrt-baseline" in by_tool:
            found.append(
                Target(
                    "issue 10",
                    "nothing slower on one thread: _zyrt_core end to end, x the baseline build's",
                    _ratio(by_tool["zyrt"]["end_to_end_s"], by_tool["zyrt-baseline"]["end_to_end_s"]),
                    1.0,
                )
            )
    return found


# The family's shapes whose targets differ: power-law multigraphs, and the
# planted shapes whose path from a list is compared with igraph's.
POWER_LAW_SHAPES = ("power-law-0.75", "power-law-0.5")
PLANTED_SHAPES = ("planted-small", "planted-large")


def _family_shape_targets(size: str, shape: str, entry: dict) -> list[Target]:
    figures = entry.get("figures") or {}
    ways = entry.get("ways") or {}
    where = f"{shape}, {size}"
    igraph = ways.get("igraph-int32") or {}
    igraph_note = (
        "igraph LPA did not finish within 10 minutes"
        if igraph.get("timed_out")
        else igraph.get("error", "")
        if "error" in igraph
        else ""
    )
    found = []
    power_law = shape in POWER_LAW_SHAPES
    found.append(
        Target(
            "issue 18",
            f"zyrt.detect(int32 array), default threads, x igraph LPA from the same array ({where})",
            figures.get("detect_x_igraph"),
            0.25 if power_law else 0.08,
            note=igraph_note,
        )
    )
    if power_law or shape in PLANTED_SHAPES:
        found.append(
            Target(
                "issue 18",
                f"_zyrt_core.ZYRT_Core(n, list).fit_predict() x igraph LPA from the same list ({where})",
                figures.get("core_list_x_igraph_list"),
                0.5 if power_law else 0.25,
                note=(ways.get("igraph-list") or {}).get("error", ""),
            )
        )
    found.append(
        Target(
            "issue 18",
            f"one-thread construction, _zyrt_core from a list, x the baseline build's ({where})",
            figures.get("construct_x_baseline"),
            1 / 1.3,
            note="" if "baseline" in ways else "no baseline build given (BASELINE=)",
        )
    )
    cores = entry.get("cores", 8)
    found.append(
        Target(
            "issue 18",
            f"zyrt.detect(int32 array) end to end, {cores} threads over 1, speed-up ({where})",
            figures.get("detect_speedup"),
            4.0 if cores >= 8 else cores / 2,
            at_least=True,
        )
    )
    schedule = entry.get("schedule") or {}
    found.append(
        Target(
            "issue 18",
            f"propagation alone, {cores} threads over 1, speed-up ({where})",
            figures.get("propagate_speedup"),
            3.0,
            at_least=True,
            note=(
                f"{schedule['levels']} levels, {schedule['narrow_levels']} narrower than a shared level "
                f"({schedule['levels_of_one_node']} of one node) holding {schedule['narrow_level_entry_share']:.0%} "
                f"of the entries; {schedule['serial_read_share']:.0%} of the entries read on one thread"
                if "levels" in schedule
                else ""
            ),
        )
    )
    for threads, limit, label in (("1", 0.5, "one thread each"), ("default", 0.15, "default thread counts")):
        ours = _get(entry, "command", "ours", threads, "seconds")
        theirs = _get(entry, "command", "networkit", threads, "seconds")
        if "command" in entry:
            found.append(
                Target(
                    "issue 18",
                    f"command x networkit PLP with its own reader, {label} ({where})",
                    _ratio(ours, theirs),
                    limit,
                )
            )
    return found


def _family_targets(results: dict) -> list[Target]:
    family = _get(results, "family") or {}
    found = []
    probe = _get(family, "5M", "planted")
    if probe:
        built = _get(probe, "ways", "native-1", "build_s")
        found.append(
            Target(
                "issue 18",
                f"one-thread construction ns per edge at {probe['edges']:,} edges (native module, int32 array)",
                _ratio(built, probe["edges"] / 1e9),
                150,
            )
        )
        found.append(
            Target(
                "issue 18",
                "one-thread construction, _zyrt_core from a list, x the baseline build's (5M planted)",
                _ratio(_get(probe, "ways", "core-list", "build_s"), _get(probe, "ways", "baseline", "build_s")),
                1 / 1.3,
                note="" if _get(probe, "ways", "baseline") else "no baseline build given (BASELINE=)",
            )
        )
    for size, shapes in family.items():
        if size == "5M":
            continue
        for shape, entry in shapes.items():
            found += _family_shape_targets(size, shape, entry)
    files = _get(results, "command") or {}
    for key, default_limit in (("5M", 0.25), ("20M", 0.15)):
        file = files.get(key)
        if not file:
            continue
        for threads, limit in (("1", 0.5), ("default", default_limit)):
            ours, note = _command_row(file, threads)
            found.append(
                Target(
                    "issue 18",
                    f"command on the {key}-edge planted file x networkit PLP with its own reader, "
                    f"{'one thread each' if threads == '1' else 'default thread counts'}",
                    _ratio(_get(ours, "seconds"), _get(file, "networkit", threads, "seconds")),
                    limit,
                    note=note,
                )
            )
    rows = _get(results, "paths", "headline", "rows") or {}
    if "core-list" in rows:
        found.append(
            Target(
                "issue 18",
                "_zyrt_core.ZYRT_Core(n, list).fit_predict() x igraph LPA from the same list (headline)",
                rows["core-list"].get("ratio"),
                0.25,
            )
        )
    return found


def evaluate(results: dict) -> list[Target]:
    found = (
        _path_targets(results)
        + _command_targets(results)
        + _shape_targets(results)
        + _thread_targets(results)
        + _family_targets(results)
    )
    # stable: each issue's targets stay in the order above
    return sorted(found, key=lambda target: int(target.issue.split()[-1]))
