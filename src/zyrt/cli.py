"""The zyrt command: communities of the graph in an edge list file.

Rows go to standard output or --output; the summary, warnings, progress and
errors go to standard error. Every failure is one line there and a non-zero
exit status: 2 for a wrong command line, 1 for anything else.
"""

from __future__ import annotations

import argparse
import os
import sys
from collections.abc import Sequence
from dataclasses import dataclass
from typing import NoReturn, TextIO

import numpy as np

from . import __version__
from .native_detector import Assignment, build_model, detect_communities
from .edge_list import EdgeList, parse_edge_list
from .errors import InputError
from .input_source import STANDARD_INPUT, describe, read_input
from .karate_club import NAME as KARATE_CLUB
from .karate_club import karate_club_edge_list, karate_club_factions
from .metrics import adjusted_rand_index, modularity, normalized_mutual_information
from .output import FORMATS, atomic_binary_file, atomic_text_file, format_for, write_rows
from .progress import Progress

_MAX_ITER_LIMIT = 2**31 - 1
# Inputs from this size on announce their slow stages at once (see progress).
_LARGE_INPUT_BYTES = 16 << 20
_LARGE_EDGE_COUNT = 200_000
_LARGEST_SIZES_SHOWN = 5

_EXIT_FAILURE = 1
_EXIT_USAGE = 2
_EXIT_INTERRUPTED = 130


def main(argv: Sequence[str] | None = None) -> int:
    options = _parser().parse_args(argv)
    try:
        return _run(options)
    except InputError as error:
        return _fail(str(error))
    except KeyboardInterrupt:
        return _fail("interrupted", _EXIT_INTERRUPTED)
    except BrokenPipeError:
        # The reader of standard output went away (as with "| head"): stop
        # quietly, and keep Python from complaining when it flushes at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return _EXIT_FAILURE
    except MemoryError:
        return _fail("out of memory")
    except OSError as error:
        where = f" {error.filename!r}" if error.filename else ""
        return _fail(f"cannot write{where}: {error.strerror or error}")
    except Exception as error:  # a fault of ours: still one line, but say what it was
        return _fail(f"unexpected {type(error).__name__}: {error}")


class _Parser(argparse.ArgumentParser):
    def error(self, message: str) -> NoReturn:
        self.exit(_EXIT_USAGE, f"{self.prog}: error: {message} (see {self.prog} --help)\n")


def _parser() -> argparse.ArgumentParser:
    parser = _Parser(
        prog="zyrt",
        description="Find communities in an undirected graph, deterministically: the same edge list "
        "always gives the same communities. Writes one 'node<TAB>community' line per node. "
        f"With no INPUT, runs on {KARATE_CLUB} and compares the result with the club's known split.",
        epilog="An edge list has one edge a line: two node labels (integers or text) separated by "
        "spaces, tabs or a comma. Lines starting with '#' or '%' are comments, a header line is "
        "recognised, further columns such as weights are ignored, and .gz files are decompressed.",
    )
    parser.add_argument("input", nargs="?", metavar="INPUT", help="edge list file, or - for standard input")
    parser.add_argument(
        "-o", "--output", metavar="FILE", help="write the rows to FILE ('-': standard output, the default)"
    )
    parser.add_argument(
        "-f",
        "--format",
        choices=FORMATS,
        help="rows as tsv (the default), csv or json; by default taken from the --output file's extension",
    )
    parser.add_argument(
        "--max-iter",
        type=_sweep_limit,
        default=50,
        metavar="N",
        help="at most N label propagation sweeps (default 50)",
    )
    parser.add_argument(
        "--header",
        action=argparse.BooleanOptionalAction,
        default=None,
        help="say whether the first line is a header (by default: when it holds no number and the "
        "second line does)",
    )
    parser.add_argument(
        "--plot", metavar="FILE", help="draw the communities to an image such as FILE.png (needs matplotlib)"
    )
    parser.add_argument(
        "-q", "--quiet", action="store_true", help="no summary, progress or warnings; only errors"
    )
    parser.add_argument("--version", action="version", version=f"%(prog)s {__version__}")
    return parser


def _sweep_limit(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"expected a whole number of sweeps, not {text!r}") from None
    if not 0 <= value <= _MAX_ITER_LIMIT:
        raise argparse.ArgumentTypeError(f"expected 0 to {_MAX_ITER_LIMIT} sweeps, not {value}")
    return value


@dataclass(frozen=True)
class _Detected:
    edge_list: EdgeList
    assignment: Assignment
    modularity: float


def _run(options: argparse.Namespace) -> int:
    output_format = format_for(_output_path(options), options.format)
    _check_output_path(_output_path(options))
    image_format = _check_plot(options.plot)
    progress = Progress(sys.stderr, show=not options.quiet and sys.stderr.isatty())

    edge_list = _read(options, progress)
    if edge_list.has_extra_columns and not options.quiet:
        _warn(f"{edge_list.name}: ignoring the columns after the second (weights are not used)")
    detected = _detect(edge_list, options.max_iter, progress)
    _write(detected, _output_path(options), output_format, progress)
    if image_format is not None:
        _plot(detected, options.plot, image_format, progress)
    if not options.quiet:
        _print_summary(sys.stderr, detected, options, progress.timings)
    return 0


def _output_path(options: argparse.Namespace) -> str | None:
    output: str | None = options.output
    return None if output in (None, STANDARD_INPUT) else output


def _check_output_path(path: str | None) -> None:
    """Fails before the work rather than after it."""
    if path is None:
        return
    if os.path.isdir(path):
        raise InputError(f"cannot write {path!r}: it is a directory")
    directory = os.path.dirname(os.path.abspath(path))
    if not os.path.isdir(directory):
        raise InputError(f"cannot write {path!r}: no directory {directory!r}")


def _check_plot(path: str | None) -> str | None:
    if path is None:
        return None
    _check_output_path(path)
    from .plot import check_plot_path

    return check_plot_path(path)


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


def _write(detected: _Detected, path: str | None, output_format: str, progress: Progress) -> None:
    labels = detected.edge_list.indexed.labels
    order = detected.assignment.node_order
    nodes = (
        labels[order].tolist()
        if isinstance(labels, np.ndarray)
        else [labels[node] for node in order.tolist()]
    )
    communities = detected.assignment.community[order].tolist()
    on_terminal = path is None and sys.stdout.isatty()
    with progress.stage("write", f"writing {path!r}" if path else "writing", displayed=not on_terminal):
        if path is None:
            write_rows(sys.stdout, output_format, nodes, communities)
            sys.stdout.flush()
        else:
            with atomic_text_file(path) as file:
                write_rows(file, output_format, nodes, communities)


def _plot(detected: _Detected, path: str, image_format: str, progress: Progress) -> None:
    from .plot import draw

    indexed = detected.edge_list.indexed
    assignment = detected.assignment
    title = (
        f"{detected.edge_list.name}: {indexed.node_count} nodes in {assignment.community_count} "
        f"communities, modularity {detected.modularity:.3f}"
    )
    with progress.stage("plot", f"drawing {path!r}"), atomic_binary_file(path) as file:
        draw(file, image_format, title, indexed.edges, assignment.community.astype(np.int64), indexed.label_list())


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
    sys.stderr.write(f"zyrt: warning: {message}\n")


def _fail(message: str, status: int = _EXIT_FAILURE) -> int:
    sys.stderr.write(f"zyrt: error: {message}\n")
    return status
