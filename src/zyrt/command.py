"""What the zyrt command does once its arguments are parsed: check and open
the outputs, read the edge list, detect, write the rows, draw, summarise.

Rows go to standard output or --output; the summary, warnings and progress go
to standard error. Failures are raised, for the caller to report.
"""

from __future__ import annotations

import argparse
import contextlib
import os
import stat
import sys
from dataclasses import dataclass
from typing import TextIO

import numpy as np

from .native_detector import Assignment, build_model, detect_communities
from .edge_list import EdgeList, parse_edge_list
from .input_source import STANDARD_INPUT, describe, read_input
from .karate_club import NAME as KARATE_CLUB
from .karate_club import karate_club_edge_list, karate_club_factions
from .metrics import adjusted_rand_index, modularity, normalized_mutual_information
from .output import format_for, write_rows
from .output_files import DescriptorWriter, Output, OutputError, open_output
from .progress import Progress

# Inputs from this size on announce their slow stages at once (see progress).
_LARGE_INPUT_BYTES = 16 << 20
_LARGE_EDGE_COUNT = 200_000
_LARGEST_SIZES_SHOWN = 5


@dataclass(frozen=True)
class _Detected:
    edge_list: EdgeList
    assignment: Assignment
    modularity: float


def run(options: argparse.Namespace) -> int:
    path = _output_path(options)
    output_format = format_for(path, options.format)
    image_format = _check_plot(options.plot)
    quiet = options.quiet or sys.stderr is None
    progress = Progress(sys.stderr, show=not quiet and sys.stderr.isatty())

    with contextlib.ExitStack() as outputs:
        # Opened before the work, so that an output that cannot be written
        # fails now rather than after it.
        if path is None and sys.stdout is None:
            raise OutputError("cannot write standard output: it is closed")
        rows = outputs.enter_context(open_output(path)) if path is not None else None
        image = outputs.enter_context(open_output(options.plot)) if image_format is not None else None
        _refuse_overwriting_the_input(options.input, [output for output in (rows, image) if output])
        if rows is not None and image is not None and _same_file(rows, image):
            raise OutputError(f"cannot write {image.path!r}: it is the --output file as well")

        edge_list = _read(options, progress)
        if edge_list.has_extra_columns and not quiet:
            _warn(f"{edge_list.name}: ignoring the columns after the second (weights are not used)")
        detected = _detect(edge_list, options.max_iter, progress)
        _write(detected, rows, output_format, progress)
        if image is not None and image_format is not None:
            _plot(detected, image, image_format, progress)
        for output in (rows, image):
            if output is not None:
                output.commit()
    if not quiet:
        _print_summary(sys.stderr, detected, options, progress.timings)
    return 0


def _output_path(options: argparse.Namespace) -> str | None:
    output: str | None = options.output
    return None if output is None or output == STANDARD_INPUT else output


def _check_plot(path: str | None) -> str | None:
    if path is None:
        return None
    from .plot import check_plot_path

    return check_plot_path(path)


def _refuse_overwriting_the_input(input_path: str | None, outputs: list[Output]) -> None:
    """An output that is the input file itself (by device and inode, so
    through links as well) would replace the graph with its result."""
    if input_path is None:
        return
    try:
        if input_path == STANDARD_INPUT:
            if sys.stdin is None:
                return
            status = os.fstat(sys.stdin.fileno())
            if not stat.S_ISREG(status.st_mode):
                return
        else:
            status = os.stat(input_path)
    except (OSError, ValueError):
        return  # reading it will say what is wrong
    for output in outputs:
        replaced = output.replaces
        if replaced is not None and os.path.samestat(replaced, status):
            if input_path == STANDARD_INPUT:
                raise OutputError(f"cannot write {output.path!r}: it is the file on standard input")
            raise OutputError(f"cannot write {output.path!r}: it is the input file {input_path!r}")


def _same_file(first: Output, second: Output) -> bool:
    if first.target is not None and first.target == second.target:
        return True
    first_status, second_status = first.replaces, second.replaces
    if first_status is None or second_status is None:
        return False
    return os.path.samestat(first_status, second_status)


def _read(options: argparse.Namespace, progress: Progress) -> EdgeList:
    if options.input is None:
        with progress.stage("read", f"reading {KARATE_CLUB}"):
            return karate_club_edge_list()
    name = describe(options.input)
    with progress.stage("read", f"reading {name}") as report:
        data = read_input(options.input, report)
    with progress.stage("parse", f"parsing {name}", announce=len(data) >= _LARGE_INPUT_BYTES) as report:
        return parse_edge_list(data, name, header=options.header, on_progress=report)


def _detect(edge_list: EdgeList, max_iter: int, progress: Progress) -> _Detected:
    indexed = edge_list.indexed
    large = len(indexed.edges) >= _LARGE_EDGE_COUNT
    with progress.stage("build", "building the graph model", announce=large):
        model = build_model(indexed.node_count, indexed.edges)
    with progress.stage("detect", "detecting communities", announce=large):
        assignment = detect_communities(model, max_iter)
    del model  # its memory is better spent on writing the result
    with progress.stage("score", "scoring the communities"):
        score = modularity(indexed.edges, assignment.community)
    return _Detected(edge_list, assignment, score)


def _write(detected: _Detected, output: Output | None, output_format: str, progress: Progress) -> None:
    labels = detected.edge_list.indexed.labels
    order = detected.assignment.node_order
    nodes = (
        labels[order].tolist()
        if isinstance(labels, np.ndarray)
        else [labels[node] for node in order.tolist()]
    )
    communities = detected.assignment.community[order].tolist()
    if output is not None:
        with progress.stage("write", f"writing {output.path!r}"), output.writing() as stream:
            write_rows(stream, output_format, nodes, communities)
        return
    assert sys.stdout is not None
    with progress.stage("write", "writing", displayed=not sys.stdout.isatty()):
        _write_to_standard_output(sys.stdout, output_format, nodes, communities)


def _write_to_standard_output(
    stdout: TextIO, output_format: str, nodes: list[object], communities: list[int]
) -> None:
    """UTF-8 bytes to the descriptor beneath, whatever encoding the text
    stream was given (PYTHONIOENCODING=ascii, for one), and waiting for the
    reader where the descriptor is non-blocking."""
    try:
        stdout.flush()  # what was written as text comes first
        try:
            descriptor = stdout.fileno()
        except (OSError, ValueError):  # a stream put in place of the real one takes the text
            write_rows(_TextAsBytes(stdout), output_format, nodes, communities)
            stdout.flush()
            return
        write_rows(DescriptorWriter(descriptor), output_format, nodes, communities)
    except BrokenPipeError:
        raise
    except OSError as error:
        reason = error.strerror or str(error)
        raise OutputError(f"cannot write standard output: {reason[:1].lower()}{reason[1:]}") from None


class _TextAsBytes:
    def __init__(self, text: TextIO) -> None:
        self._text = text

    def write(self, data: bytes) -> int:
        return self._text.write(data.decode("utf-8"))


def _plot(detected: _Detected, output: Output, image_format: str, progress: Progress) -> None:
    from .plot import draw

    indexed = detected.edge_list.indexed
    assignment = detected.assignment
    title = (
        f"{detected.edge_list.name}: {indexed.node_count} nodes in {assignment.community_count} "
        f"communities, modularity {detected.modularity:.3f}"
    )
    with progress.stage("plot", f"drawing {output.path!r}"), output.writing() as stream:
        draw(stream, image_format, title, indexed.edges, assignment.community.astype(np.int64), indexed.label_list())


def _print_summary(
    stream: TextIO, detected: _Detected, options: argparse.Namespace, timings: dict[str, float]
) -> None:
    indexed = detected.edge_list.indexed
    sizes = np.sort(detected.assignment.sizes())[::-1]
    largest = ", ".join(str(size) for size in sizes[:_LARGEST_SIZES_SHOWN].tolist())
    lines = [
        f"zyrt: {detected.edge_list.name}: {indexed.node_count} nodes, {len(indexed.edges)} edges",
        f"  communities  {sizes.size} (largest {largest})",
        f"  modularity   {detected.modularity:.4f}",
    ]
    if detected.edge_list.header is not None:
        lines.append(f"  header       {detected.edge_list.header!r} (skipped)")
    if options.input is None:
        lines += _faction_agreement(detected)
    lines.append(
        "  time         " + ", ".join(f"{stage} {_duration(seconds)}" for stage, seconds in timings.items())
    )
    stream.write("\n".join(lines) + "\n")


def _faction_agreement(detected: _Detected) -> list[str]:
    """How the communities found match the two factions the club split into."""
    factions = karate_club_factions()
    members = detected.edge_list.indexed.label_list()
    faction = [factions[member] for member in members]
    community = detected.assignment.community.tolist()
    lines = [
        f"  factions     adjusted Rand index {adjusted_rand_index(faction, community):.3f}, "
        f"normalised mutual information {normalized_mutual_information(faction, community):.3f}"
    ]
    names = sorted(set(faction))
    for number in range(detected.assignment.community_count):
        inside = sorted(member for member, c in zip(members, community) if c == number)
        counts = ", ".join(
            f"{count} {name}" for name in names if (count := sum(factions[m] == name for m in inside))
        )
        lines.append(f"  community {number}  ({counts}): " + " ".join(map(str, inside)))
    return lines


def _duration(seconds: float) -> str:
    if seconds < 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    if seconds < 1:
        return f"{seconds * 1e3:.0f} ms"
    return f"{seconds:.1f} s"


def _warn(message: str) -> None:
    if sys.stderr is not None:
        sys.stderr.write(f"zyrt: warning: {message}\n")
