"""The benchmark's figures, drawn from its results (the dict written to
results.json): time against graph size, the user's paths and the command
against their peers, and thread scaling."""

from __future__ import annotations

from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib.ticker import FormatStrFormatter


def time_vs_edges(results: dict, path: Path) -> bool:
    series = [entry for key, entry in results.get("graphs", {}).items() if key.startswith("series-")]
    if not series:
        return False
    tools = [row["tool"] for row in series[0]["tools"]]
    figure, axes = plt.subplots(figsize=(7.5, 5.0), dpi=120)
    for tool in tools:
        points = [
            (entry["edges"], row["end_to_end_s"]) for entry in series for row in entry["tools"] if row["tool"] == tool
        ]
        if points:
            axes.plot(*zip(*points, strict=True), marker="o", label=tool, linewidth=2.4 if tool == "zyrt" else 1.2)
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xlabel("edges (planted partition, average degree 20)")
    axes.set_ylabel("end-to-end seconds (Python edge list to communities)")
    axes.set_title("Time against graph size, median of repeated runs, one thread")
    axes.grid(True, which="both", alpha=0.3)
    axes.legend()
    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)
    return True


def paths_and_command(results: dict, path: Path) -> bool:
    """Bars: the headline's paths beside igraph, and each command file's runs."""
    panels = []
    headline = results.get("paths", {}).get("headline")
    if headline:
        bars = [
            (row["label"], row["end_to_end_s"], row["path"].startswith("igraph"))
            for row in headline["rows"].values()
            if row.get("end_to_end_s") is not None
        ]
        panels.append((f"From Python data, {headline['edges']:,} edges (headline)", bars))
    for file in results.get("command", {}).values():
        bars = [(run["label"], run["seconds"], run["peer"]) for run in file["runs"] if run.get("seconds")]
        panels.append((f"File to written result, {file['edges']:,} edges", bars))
    if not panels:
        return False
    figure, axes_list = plt.subplots(
        len(panels), 1, figsize=(8.5, 2.2 + 0.45 * sum(len(b) for _, b in panels)), dpi=120, squeeze=False
    )
    for axes, (title, bars) in zip(axes_list[:, 0], panels, strict=True):
        labels, seconds, peers = zip(*bars, strict=True) if bars else ((), (), ())
        axes.barh(range(len(bars)), seconds, color=["#999999" if peer else "#1f77b4" for peer in peers])
        axes.set_yticks(range(len(bars)), labels)
        axes.invert_yaxis()
        for position, value in enumerate(seconds):
            axes.text(value, position, f" {value:.2f} s", va="center", fontsize=8)
        axes.set_xlabel("seconds, end to end (median)")
        axes.set_title(title, fontsize=10)
        axes.margins(x=0.15)
    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)
    return True


STAGES = (
    ("construct_s", "construction"),
    ("propagate_s", "propagation"),
    ("detect_s", "detect(int32 array)"),
    ("command_s", "command, file to file"),
)


def thread_scaling(results: dict, path: Path) -> bool:
    """Seconds and speed-up against the thread count, all cores solid and two
    cores dashed, networkit PLP's command-line run at its default as a line."""
    scaled = {
        key: entry
        for key, entry in results.get("threads", {}).items()
        if any(row_key.isdigit() for cores in entry["cores"].values() for row_key in cores["rows"])
    }
    if not scaled:
        return False
    figure, axes_grid = plt.subplots(len(scaled), 2, figsize=(11, 4.2 * len(scaled) + 1.6), dpi=120, squeeze=False)
    colours = dict(zip((stage for stage, _ in STAGES), plt.rcParams["axes.prop_cycle"].by_key()["color"], strict=False))
    for entry, (seconds_axes, speedup_axes) in zip(scaled.values(), axes_grid, strict=True):
        top = 1
        for cores, measured in entry["cores"].items():
            style = "-" if cores == "all" else "--"
            where = f"{measured['cpus']} cores"
            counted = sorted((int(k), row) for k, row in measured["rows"].items() if k.isdigit())
            for stage, label in STAGES:
                points = [(threads, row[stage]) for threads, row in counted if row.get(stage)]
                if not points:
                    continue
                threads, seconds = zip(*points, strict=True)
                seconds_axes.plot(threads, seconds, style, marker="o", color=colours[stage], label=f"{label}, {where}")
                speedup_axes.plot(
                    threads,
                    [seconds[0] / value for value in seconds],
                    style,
                    marker="o",
                    color=colours[stage],
                    label=f"{label}, {where}",
                )
                top = max(top, max(threads))
            theirs = measured.get("networkit_default", {}).get("seconds")
            if theirs:
                seconds_axes.axhline(
                    theirs,
                    linestyle=style,
                    color="#777777",
                    linewidth=1,
                    label=f"networkit PLP command run, its default threads, {where}",
                )
        speedup_axes.plot([1, top], [1, top], ":", color="#bbbbbb", label="ideal")
        for axes in (seconds_axes, speedup_axes):
            axes.set_xscale("log", base=2)
            axes.set_xticks([1, 2, 4, 8], ["1", "2", "4", "8"])
            axes.set_xlabel("threads asked for")
            axes.grid(True, which="both", alpha=0.3)
        seconds_axes.set_yscale("log")
        seconds_axes.yaxis.set_major_formatter(FormatStrFormatter("%g"))
        seconds_axes.yaxis.set_minor_formatter(FormatStrFormatter("%g"))
        seconds_axes.tick_params(axis="y", which="minor", labelsize=7)
        seconds_axes.set_ylabel("seconds (median)")
        speedup_axes.set_ylabel("speed-up over 1 thread")
        seconds_axes.set_title(f"{entry['title']}: time", fontsize=10)
        speedup_axes.set_title(f"{entry['title']}: speed-up", fontsize=10)
    handles, labels = axes_grid[0, 0].get_legend_handles_labels()
    figure.legend(handles, labels, loc="lower center", ncol=3, fontsize=7, frameon=False)
    figure.tight_layout(rect=(0, 1.4 / figure.get_figheight(), 1, 1))
    figure.savefig(path)
    plt.close(figure)
    return True
