"""What the zyrt command does once its arguments are parsed: check and open
the outputs, read the graph, detect, write the rows, draw, summarise.

Rows go to standard output or --output; the summary, warnings and progress go
to standard error; --stats writes the summary as JSON to a file. Failures are
raised, for the caller to report.
"""

from __future__ import annotations

import argparse
import contextlib
import dataclasses
import itertools
import math
import os
import stat
import sys
import time
from collections.abc import Iterable
from dataclasses import dataclass, field
from typing import Any, TextIO

import numpy as np
import numpy.typing as npt

from ..metrics import CommunityCounts, modularity_of
from ._platform import peak_resident_bytes
from .community_figures import CommunityFigures, community_figures
from .edge_list import EdgeList, first_label_unfit_for_tsv
from .errors import InputError
from .formats import EDGE_LIST, input_format
from .input_source import STANDARD_INPUT, describe, loaded, standard_input_is_piped
from .json_chunks import json_chunks
from .karate_club import NAME as KARATE_CLUB
from .karate_club import FactionAgreement, agreement_with_factions, karate_club_edge_list
from .limits import thread_count
from .native_detector import Assignment, build_model, detect_communities, model_counts
from .output import format_for, write_rows
from .output_files import Output, OutputError, open_output
from .progress import Progress
from .reading import parse_graph
from .relabelling import Relabelling, relabel_after
from .result_rows import labels_like, read_result_rows
from .weights import edge_weights, repeat_edges

# Inputs from this size on announce their slow stages at once (see progress).
_LARGE_INPUT_BYTES = 16 << 20
_LARGE_EDGE_COUNT = 200_000
_LARGEST_SIZES_SHOWN = 5
_SHOWN_LABEL_CHARACTERS = 80
# What the run's edge list holds in place of its edges once they are let go.
_NO_EDGES: npt.NDArray[np.int32] = np.empty((0, 2), dtype=np.int32)
_NO_EDGES.flags.writeable = False


@dataclass
class _Run:
    """What the command learns as it goes, for the summary and --stats."""

    source: str | None  # a path, STANDARD_INPUT, or None for the karate club
    threads: int
    edge_list: EdgeList | None = None  # its edges let go once the model is built (see _detect)
    edge_count: int = 0
    bytes_read: int = 0
    assignment: Assignment | None = None
    counts: CommunityCounts | None = None  # per community, as the detector numbered them
    modularity: float = math.nan
    relabelled: Relabelling | None = None  # by --relabel-like
    earlier: str | None = None  # the --relabel-like file, as messages name it
    factions: FactionAgreement | None = None
    warnings: list[str] = field(default_factory=list)
    rows_cut_short: bool = False  # the reader of standard output went away

    @property
    def numbers(self) -> npt.NDArray[np.integer[Any]]:
        """numbers[id]: the community number written for node id."""
        assert self.assignment is not None
        if self.relabelled is None:
            return self.assignment.community
        return self.relabelled.number[self.assignment.community]

    def figures(self) -> CommunityFigures:
        assert self.assignment is not None and self.counts is not None
        figures = community_figures(self.assignment.sizes(), self.counts)
        return figures if self.relabelled is None else figures.renumbered(self.relabelled.number)


def run(options: argparse.Namespace) -> int:
    started = time.perf_counter()
    source = options.input
    if source is None and standard_input_is_piped():
        source = STANDARD_INPUT
    path = _output_path(options)
    image_format = _check_plot(options.plot)
    quiet = options.quiet or sys.stderr is None
    progress = Progress(sys.stderr, show=not quiet and sys.stderr.isatty())
    state = _Run(source, thread_count(options.threads))

    with contextlib.ExitStack() as outputs:
        # Opened before the work, so that an output that cannot be written
        # fails now rather than after it.
        if path is None and sys.stdout is None:
            raise OutputError("cannot write standard output: it is closed")
        rows = outputs.enter_context(open_output(path)) if path is not None else None
        output_format = format_for(path, options.format, rows is not None and rows.written_through)
        image = outputs.enter_context(open_output(options.plot)) if image_format is not None else None
        stats = outputs.enter_context(open_output(options.stats)) if options.stats is not None else None
        named = [
            (output, option)
            for output, option in ((rows, "--output"), (image, "--plot"), (stats, "--stats"))
            if output is not None
        ]
        _refuse_overwriting_the_input(source, [output for output, _ in named])
        _refuse_writing_twice(named)
        if options.relabel_like is not None:
            with loaded(options.relabel_like):  # readable, before the work rather than after it
                pass

        state.edge_list = _read(state, options, progress)
        _check_labels_fit(state.edge_list, output_format)
        _warn_about_the_input(state, quiet)
        _detect(state, options.max_iter, progress, keep_edges=image is not None)
        if options.relabel_like is not None:
            _relabel(state, options.relabel_like, progress)
        _score(state, progress)
        _write(state, rows, output_format, options.sort, progress)
        if image is not None and image_format is not None:
            _plot(state, image, image_format, progress)
        if stats is not None:
            with stats.writing() as stream:
                for text in _statistics_json(state, options, output_format, progress.timings, started):
                    stream.write(text.encode("utf-8"))
        for output, _ in named:
            output.commit()
    if not quiet:
        assert sys.stderr is not None
        if options.summary == "json":
            for text in _statistics_json(state, options, output_format, progress.timings, started):
                sys.stderr.write(text)
        else:
            largest = options.summary if isinstance(options.summary, int) else 0
            _print_summary(sys.stderr, state, progress.timings, largest)
    return 0


def _output_path(options: argparse.Namespace) -> str | None:
    output: str | None = options.output
    return None if output is None or output == STANDARD_INPUT else output


def _check_plot(path: str | None) -> str | None:
    if path is None:
        return None
    from .plot import check_plot_path

    try:
        return check_plot_path(path)
    except ImportError as missing:  # the extra to install
        raise InputError(str(missing)) from None


def _refuse_overwriting_the_input(source: str | None, outputs: list[Output]) -> None:
    """An output that is the input file itself (by device and inode, so
    through links as well) would replace the graph with its result."""
    if source is None:
        return
    try:
        if source == STANDARD_INPUT:
            if sys.stdin is None:
                return
            status = os.fstat(0)
            if not stat.S_ISREG(status.st_mode):
                return
        else:
            status = os.stat(source)
    except (OSError, ValueError):
        return  # reading it will say what is wrong
    for output in outputs:
        replaced = output.replaces
        if replaced is not None and os.path.samestat(replaced, status):
            if source == STANDARD_INPUT:
                raise OutputError(f"cannot write {output.path!r}: it is the file on standard input")
            raise OutputError(f"cannot write {output.path!r}: it is the input file {source!r}")


def _refuse_writing_twice(named: list[tuple[Output, str]]) -> None:
    for position, (later, _) in enumerate(named):
        for earlier, option in named[:position]:
            if _same_file(earlier, later):
                raise OutputError(f"cannot write {later.path!r}: it is the {option} file as well")


def _same_file(first: Output, second: Output) -> bool:
    if first.target is not None and first.target == second.target:
        return True
    first_status, second_status = first.replaces, second.replaces
    if first_status is None or second_status is None:
        return False
    return os.path.samestat(first_status, second_status)


def _read(state: _Run, options: argparse.Namespace, progress: Progress) -> EdgeList:
    weighted = options.weights or options.weight_column is not None
    if state.source is None and weighted:
        raise InputError(f"--weights reads the weights of an INPUT file, and {KARATE_CLUB} has none")
    if state.source is None:
        with progress.stage("read", f"reading {KARATE_CLUB}"):
            return karate_club_edge_list()
    name = describe(state.source)
    with contextlib.ExitStack() as held:  # the input's bytes, let go once parsed
        with progress.stage("read", f"reading {name}") as report:
            content = held.enter_context(loaded(state.source, report, dash_is_standard_input=True))
        state.bytes_read = len(content.data)
        large = state.bytes_read >= _LARGE_INPUT_BYTES
        with progress.stage("parse", f"parsing {name}", announce=large) as report:
            edge_list = parse_graph(
                content.data,
                content.name,
                format=options.input_format,
                path=content.path,
                header=options.header,
                threads=state.threads,
                on_progress=report,
                weights=weighted,
                weight_column=options.weight_column,
            )
    if edge_list.weights is not None:
        edge_list = _repeated_by_weights(edge_list)
    return dataclasses.replace(edge_list, compression=content.compression)


def _repeated_by_weights(edge_list: EdgeList) -> EdgeList:
    """The edge list with each edge repeated as often as its weight says
    (see .weights); InputError for weights that are no multiplicities."""
    assert edge_list.weights is not None
    try:
        weights = edge_weights(edge_list.weights, f"{edge_list.name}: the weights")
    except ValueError as error:
        raise InputError(str(error)) from None
    repeated = repeat_edges(edge_list.indexed, weights)
    return dataclasses.replace(edge_list, edges=repeated.edges, weights=None, has_extra_columns=False)


def _check_labels_fit(edge_list: EdgeList, output_format: str) -> None:
    """A TSV row cannot hold a label with a tab or a line end: refused before
    the work, rather than found while writing."""
    if output_format != "tsv":
        return
    unfit = first_label_unfit_for_tsv(edge_list.label_table)
    if unfit is not None:
        label = str(edge_list.label_table[unfit])
        shown = repr(label[:_SHOWN_LABEL_CHARACTERS]) + ("..." if len(label) > _SHOWN_LABEL_CHARACTERS else "")
        raise InputError(
            f"{edge_list.name}: the node label {shown} holds a tab or a line end, which a TSV row "
            "cannot hold: write the rows as CSV or JSON (-f csv, -f json)"
        )


def _warn_about_the_input(state: _Run, quiet: bool) -> None:
    edge_list = state.edge_list
    assert edge_list is not None
    if edge_list.has_extra_columns:
        state.warnings.append(f"{edge_list.name}: ignoring {input_format(edge_list.input_format).unused}")
    if edge_list.asymmetric:
        state.warnings.append(
            f"{edge_list.name}: the matrix is not symmetric: each of its entries is read as an undirected edge"
        )
    if not quiet:
        for warning in state.warnings:
            _warn(warning)


def _detect(state: _Run, max_iter: int, progress: Progress, keep_edges: bool) -> None:
    """Builds the model and detects; modularity's counts come from the model,
    so that the edges, as large as the model's own ids, are let go before
    detection (unless keep_edges: the plot draws them)."""
    edge_list = state.edge_list
    assert edge_list is not None
    state.edge_count = len(edge_list.edges)
    large = state.edge_count >= _LARGE_EDGE_COUNT
    with progress.stage("build", "building the graph model", announce=large, measured=True) as report:
        model = build_model(edge_list.node_count, edge_list.edges, state.threads, report)
    if not keep_edges:
        state.edge_list = edge_list = dataclasses.replace(edge_list, edges=_NO_EDGES)
    with progress.stage("detect", "detecting communities", announce=large):
        state.assignment = detect_communities(model, max_iter, state.threads)
        state.counts = model_counts(model, state.assignment.community, state.threads)
    del model  # its memory is better spent on writing the result


def _relabel(state: _Run, path: str, progress: Progress) -> None:
    """Numbers after the rows of an earlier run (--relabel-like)."""
    edge_list, assignment = state.edge_list, state.assignment
    assert edge_list is not None and assignment is not None
    with progress.stage("relabel", f"relabelling like {describe(path)}"):
        rows = read_result_rows(path)
        state.earlier = rows.name
        nodes, kept = labels_like(rows.nodes, isinstance(edge_list.label_table, np.ndarray))
        others = np.delete(rows.numbers, kept)
        try:
            state.relabelled = relabel_after(
                edge_list.labels, assignment.community, assignment.community_count, nodes, rows.numbers[kept], others
            )
        except ValueError as error:  # a node in two rows
            raise InputError(f"{rows.name}: {error}") from None


def _score(state: _Run, progress: Progress) -> None:
    edge_list, assignment = state.edge_list, state.assignment
    assert edge_list is not None and assignment is not None
    assert state.counts is not None
    with progress.stage("score", "scoring the communities"):
        state.modularity = modularity_of(state.counts)
        if state.source is None:
            state.factions = agreement_with_factions(edge_list.indexed.label_list(), state.numbers.tolist())


def _row_order(state: _Run, sort: str) -> npt.NDArray[Any]:
    """The node ids in the order of the rows."""
    assert state.edge_list is not None and state.assignment is not None
    if sort == "detector":
        return state.assignment.node_order
    node_count = state.edge_list.node_count
    if sort == "input":
        return np.arange(node_count, dtype=np.int64)
    nodes = state.edge_list.label_table
    if isinstance(nodes, np.ndarray):
        return np.argsort(nodes, kind="stable")
    text = nodes.tolist()
    return np.array(sorted(range(node_count), key=text.__getitem__), dtype=np.int64)


def _write(state: _Run, output: Output | None, output_format: str, sort: str, progress: Progress) -> None:
    assert state.edge_list is not None and state.assignment is not None
    if sort == "detector":
        order = _row_order(state, sort)
    else:
        with progress.stage("sort", "sorting the rows"):
            order = _row_order(state, sort)
    nodes = state.edge_list.label_table
    community = state.numbers
    if output is not None:
        with progress.stage("write", f"writing {output.path!r}"), output.writing() as stream:
            write_rows(stream.fileno(), output_format, order, community, nodes)
        return
    assert sys.stdout is not None
    with progress.stage("write", "writing", displayed=not sys.stdout.isatty()):
        state.rows_cut_short = _write_to_standard_output(sys.stdout, output_format, order, community, nodes)


def _write_to_standard_output(stdout: TextIO, output_format: str, order: Any, community: Any, nodes: Any) -> bool:
    """UTF-8 bytes to the descriptor beneath, whatever encoding the text
    stream was given (PYTHONIOENCODING=ascii, for one), and waiting for the
    reader where the descriptor is non-blocking. True when the reader went
    away before the last row (as "| head" does): the rest is not wanted."""
    try:
        stdout.flush()  # what was written as text comes first
        try:
            descriptor = stdout.fileno()
        except (OSError, ValueError):  # a stream put in place of the real one takes the text
            write_rows(_TextAsBytes(stdout), output_format, order, community, nodes)
            stdout.flush()
            return False
        write_rows(descriptor, output_format, order, community, nodes)
    except BrokenPipeError:
        # Nothing more can go there; Python's own flush at exit must not fail either.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.close(devnull)
        return True
    except OSError as error:
        reason = error.strerror or str(error)
        raise OutputError(f"cannot write standard output: {reason[:1].lower()}{reason[1:]}") from None
    return False


class _TextAsBytes:
    def __init__(self, text: TextIO) -> None:
        self._text = text

    def write(self, data: bytes) -> int:
        self._text.write(data.decode("utf-8"))
        return len(data)


def _plot(state: _Run, output: Output, image_format: str, progress: Progress) -> None:
    from .plot import draw

    edge_list, assignment = state.edge_list, state.assignment
    assert edge_list is not None and assignment is not None
    title = (
        f"{edge_list.name}: {edge_list.node_count} nodes in {assignment.community_count} "
        f"communities, modularity {state.modularity:.3f}"
    )
    with progress.stage("plot", f"drawing {output.path!r}"), output.writing() as stream:
        draw(
            stream,
            image_format,
            title,
            edge_list.edges,
            assignment.community.astype(np.int64),
            edge_list.indexed.label_list,
            None if state.relabelled is None else state.relabelled.number,
        )


def _header_line(edge_list: EdgeList) -> str | None:
    if edge_list.header is not None:
        return f"{edge_list.header!r} (skipped)"
    if edge_list.possible_header is not None:
        return f"{edge_list.possible_header!r} read as an edge, though it may be a header (--header skips it)"
    return None


def _format_line(edge_list: EdgeList) -> str | None:
    """The input's format, where it is not a plain edge list."""
    if edge_list.input_format == EDGE_LIST.key and edge_list.compression is None:
        return None
    return edge_list.format + (f", {edge_list.compression}-compressed" if edge_list.compression else "")


def _print_summary(stream: TextIO, state: _Run, timings: dict[str, float], largest_shown: int) -> None:
    """The summary as text; largest_shown > 0 adds a table of the figures of
    that many of the largest communities."""
    edge_list, assignment = state.edge_list, state.assignment
    assert edge_list is not None and assignment is not None
    sizes = np.sort(assignment.sizes())[::-1]
    largest = ", ".join(str(size) for size in sizes[:_LARGEST_SIZES_SHOWN].tolist())
    lines = [f"zyrt: {edge_list.name}: {edge_list.node_count} nodes, {state.edge_count} edges"]
    format_line = _format_line(edge_list)
    if format_line is not None:
        lines.append(f"  format       {format_line}")
    lines += [
        f"  communities  {sizes.size}" + (f" (largest {largest})" if sizes.size else ""),
        f"  modularity   {state.modularity:.4f}",
    ]
    if largest_shown > 0:
        figures = state.figures()
        rows = figures.largest(largest_shown)
        lines.append(
            f"  largest      {len(rows)} of {sizes.size} " + ("community" if sizes.size == 1 else "communities")
        )
        lines += ["    " + line for line in figures.text_table(rows)]
    if state.relabelled is not None:
        lines.append(f"  relabelled   {_relabelled_line(state.relabelled, state.earlier)}")
    header = _header_line(edge_list)
    if header is not None:
        lines.append(f"  header       {header}")
    lines += [f"  note         {note}" for note in edge_list.notes]
    if state.rows_cut_short:
        lines.append("  rows         cut short: standard output was closed before the last row")
    if state.factions is not None:
        lines += ["  " + line for line in state.factions.lines()]
    lines.append("  time         " + ", ".join(f"{stage} {_duration(seconds)}" for stage, seconds in timings.items()))
    stream.write("\n".join(lines) + "\n")


def _relabelled_line(relabelled: Relabelling, earlier: str | None) -> str:
    count = len(relabelled.number)
    return (
        f"like {earlier}: {relabelled.matched} of {count} {'community' if count == 1 else 'communities'} "
        f"took an earlier number; {relabelled.nodes_kept} of the {relabelled.nodes_in_both} nodes in both "
        "kept theirs"
    )


def _statistics_json(
    state: _Run, options: argparse.Namespace, output_format: str, timings: dict[str, float], started: float
) -> Iterable[str]:
    """The run in numbers, as one line of JSON, in pieces (see json_chunks)."""
    from .. import __version__

    edge_list = state.edge_list
    assert edge_list is not None
    figures = state.figures()
    sizes = figures.size  # in the order of the numbers
    header = None
    if edge_list.header is not None or edge_list.possible_header is not None:
        skipped = edge_list.header is not None
        header = {
            "line": edge_list.header if skipped else edge_list.possible_header,
            "skipped": skipped,
            "guessed": options.header is None,
        }
    statistics: dict[str, Any] = {
        "version": __version__,
        "input": state.source,
        "name": edge_list.name,
        "format": edge_list.format,
        "compression": edge_list.compression,
        "bytes_read": state.bytes_read,
        "nodes": edge_list.node_count,
        "edges": state.edge_count,
        "communities": len(sizes),
        "largest_community": int(sizes.max(initial=0)),
        "community_sizes": sizes,
        "modularity": None if math.isnan(state.modularity) else state.modularity,
        "community_summary": figures.columns(),
        "header": header,
        "notes": list(edge_list.notes),
        "warnings": state.warnings,
        "threads": state.threads,
        "max_iter": options.max_iter,
        "rows": {"format": output_format, "sort": options.sort, "cut_short": state.rows_cut_short},
        "stages": dict(timings),
        "seconds": time.perf_counter() - started,
        "peak_resident_bytes": peak_resident_bytes(),
    }
    if state.factions is not None:
        statistics["factions"] = {
            "adjusted_rand_index": state.factions.adjusted_rand_index,
            "normalized_mutual_information": state.factions.normalized_mutual_information,
        }
    if state.relabelled is not None:
        statistics["relabelled"] = {
            "like": options.relabel_like,
            "communities_matched": state.relabelled.matched,
            "nodes_in_both": state.relabelled.nodes_in_both,
            "nodes_kept": state.relabelled.nodes_kept,
        }
    return itertools.chain(json_chunks(statistics), ["\n"])


def _duration(seconds: float) -> str:
    if seconds < 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    if seconds < 1:
        return f"{seconds * 1e3:.0f} ms"
    return f"{seconds:.1f} s"


def _warn(message: str) -> None:
    if sys.stderr is not None:
        sys.stderr.write(f"zyrt: warning: {message}\n")
