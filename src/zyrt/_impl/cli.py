"""The zyrt command: communities of the graph in an edge list file.

This module looks after the process: the command line, the standard streams,
and the rule that every failure is one line on standard error and a non-zero
exit status (2 for a wrong command line, 1 for anything else). It imports
little, so that it can still say what went wrong when the rest cannot be
loaded, as under a memory limit too small for numpy; the work itself is in
.command.
"""

from __future__ import annotations

import argparse
import contextlib
import errno
import os
import sys
from collections.abc import Sequence
from typing import Any, NoReturn

from ._platform import address_space_is_short
from .errors import InputError, NotEnoughMemory
from .formats import INPUT_FORMATS
from .formats import formats_help as input_formats_help
from .limits import parse_max_iter, parse_threads
from .output import FORMATS, UnnamedRowFormat
from .output import formats_help as row_formats_help
from .output_files import OutputError, Terminated, end_by_signal

_EXIT_FAILURE = 1
_EXIT_USAGE = 2
_EXIT_INTERRUPTED = 130

# Made in advance: with memory exhausted, making the message could fail too.
_OUT_OF_MEMORY = b"zyrt: error: out of memory\n"
# Importing numpy maps up to about 85 MB (with one OpenBLAS thread: 75 MB for
# numpy 2.5, 83 MB for 2.2, the last for Python 3.10). Where that much address
# space cannot be had, the import fails, at worst inside OpenBLAS, which prints
# its own message and ends the process, or never returns.
_NUMPY_ADDRESS_SPACE = 88 << 20
# What an ImportError says when a library could not be mapped for want of memory.
_NO_MEMORY_TO_LOAD = ("failed to map segment", "Cannot allocate memory")


def main(argv: Sequence[str] | None = None) -> int:
    _occupy_closed_standard_descriptors()
    try:
        options = _parser().parse_args(argv)
        _prepare_for_numpy()
        from .command import run

        return run(options)
    except UnnamedRowFormat as error:
        return _fail(str(error), _EXIT_USAGE)
    except (InputError, OutputError) as error:
        return _fail(str(error))
    except Terminated as stop:
        end_by_signal(stop.signal_number)
        return 128 + stop.signal_number
    except KeyboardInterrupt:
        return _fail("interrupted", _EXIT_INTERRUPTED)
    except BrokenPipeError:
        # The reader of a standard stream went away (as with "| head"): stop
        # quietly, and keep Python from complaining when it flushes at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
        return 0
    except Exception as error:
        if _is_out_of_memory(error):
            return _out_of_memory(error)
        if isinstance(error, OSError):
            where = f" {error.filename!r}" if error.filename else ""
            return _fail(f"cannot write{where}: {error.strerror or error}")
        return _fail(f"unexpected {type(error).__name__}: {error}")  # a fault of ours: still one line


def _occupy_closed_standard_descriptors() -> None:
    """A closed descriptor 0, 1 or 2 would be the next one that open()
    returns, and the output file would then receive whatever is written
    there (by a library, or by Python at exit). They are given /dev/null;
    sys.stdin, sys.stdout or sys.stderr stay None, as Python set them."""
    for descriptor in (0, 1, 2):
        try:
            os.fstat(descriptor)
        except OSError:
            os.open(os.devnull, os.O_RDWR)  # the lowest free descriptor: this one


def _prepare_for_numpy() -> None:
    if "numpy" in sys.modules:
        return
    # No linear algebra is done here: OpenBLAS's threads would only take
    # memory, and where they cannot be started, OpenBLAS prints its own
    # messages and raises SIGINT.
    os.environ["OPENBLAS_NUM_THREADS"] = "1"
    if address_space_is_short(_NUMPY_ADDRESS_SPACE):
        raise MemoryError


def _is_out_of_memory(error: BaseException | None) -> bool:
    """MemoryError, or a library that could not be loaded for want of
    memory, anywhere in the chain of causes."""
    for _ in range(8):
        if error is None:
            return False
        if isinstance(error, MemoryError):
            return True
        if isinstance(error, OSError) and error.errno == errno.ENOMEM:
            return True
        if isinstance(error, ImportError) and any(text in str(error) for text in _NO_MEMORY_TO_LOAD):
            return True
        error = error.__cause__ or error.__context__
    return False


class _Parser(argparse.ArgumentParser):
    def error(self, message: str) -> NoReturn:
        self.exit(_EXIT_USAGE, f"{self.prog}: error: {message} (see {self.prog} --help)\n")

    def print_help(self, file: Any = None) -> None:
        if file is None:
            _write_standard_output(self.format_help())
        else:
            super().print_help(file)


def _write_standard_output(text: str) -> None:
    """Writes text (the help, the version) to standard output, which must
    take it: a failed write is an OutputError, not an exit status of 0. (A
    reader that went away, as with "| head", ends the command quietly.)"""
    if sys.stdout is None:
        raise OutputError("cannot write standard output: it is closed")
    try:
        sys.stdout.write(text)
        sys.stdout.flush()
    except BrokenPipeError:
        raise
    except OSError as error:
        raise OutputError(f"cannot write standard output: {error.strerror or error}") from None


def _parser() -> argparse.ArgumentParser:
    parser = _Parser(
        prog="zyrt",
        description="Find communities in an undirected graph, deterministically: the same graph file "
        "always gives the same communities. Writes one 'node<TAB>community' line per node. "
        "With no INPUT (and nothing piped to standard input), runs on Zachary's karate club and "
        "compares the result with the club's known split.",
        epilog=f"INPUT is {input_formats_help()}, recognised by content or by name. "
        "gzip, bzip2 and xz files are decompressed.",
    )
    parser.add_argument(
        "input", nargs="?", metavar="INPUT", help="graph file, or - for standard input (read when piped)"
    )
    keys = [input_format.key for input_format in INPUT_FORMATS]
    parser.add_argument(
        "--input-format",
        choices=keys,
        metavar="FORMAT",
        help="read INPUT as " + ", ".join(keys) + " (by default recognised by its content and name)",
    )
    parser.add_argument(
        "-o", "--output", metavar="FILE", help="write the rows to FILE ('-': standard output, the default)"
    )
    parser.add_argument(
        "-f",
        "--format",
        choices=FORMATS,
        help=row_formats_help(),
    )
    parser.add_argument(
        "--sort",
        choices=("detector", "input", "node"),
        default="detector",
        help="order of the rows: as the detector lists the nodes (the default), in order of first "
        "appearance in the input, or by node label",
    )
    parser.add_argument(
        "--max-iter",
        type=_sweep_limit,
        default=50,
        metavar="N",
        help="at most N label propagation sweeps (default 50)",
    )
    parser.add_argument(
        "--threads",
        type=_thread_limit,
        default=None,
        metavar="N",
        help="read and detect on N threads (default: all the cores this process may use); "
        "the result is the same on any number",
    )
    parser.add_argument(
        "--header",
        action=argparse.BooleanOptionalAction,
        default=None,
        help="say whether an edge list's first line is a header (by default: when it holds no number "
        "and names the ends, such as 'source target', or the second line holds a number)",
    )
    parser.add_argument(
        "--weights",
        action="store_true",
        help="use the edges' whole-number weights, each edge counting as that many parallel edges: an edge "
        "list's third column, Matrix Market values, METIS edge weights, Pajek's weights, the weight attribute "
        "of GML and GraphML (Parquet: name the column with --weight-column); negative and fractional weights "
        "are refused",
    )
    parser.add_argument(
        "--weight-column",
        metavar="NAME",
        help="use the Parquet table's column NAME as the edges' weights (implies --weights)",
    )
    parser.add_argument(
        "--plot",
        metavar="FILE",
        help="draw the communities to an image such as FILE.png (needs matplotlib), or to an interactive "
        "view if FILE ends in .html (needs bokeh)",
    )
    parser.add_argument(
        "--stats", metavar="FILE", help="write the summary to FILE as JSON: counts, sizes, modularity, stage times"
    )
    parser.add_argument(
        "--summary",
        type=_summary_form,
        default="text",
        metavar="{text,json,N}",
        help="the summary on standard error: as text (the default), as one line of JSON (json), or as text with "
        "a table of the N largest communities' figures (a number, such as --summary 10)",
    )
    parser.add_argument(
        "--relabel-like",
        metavar="FILE",
        help="number the communities to agree with an earlier result of this command (its rows as TSV, CSV or "
        "JSON, such as the previous version's -o FILE): each takes the number of the earlier community it "
        "shares the most nodes with, the rest new numbers",
    )
    parser.add_argument(
        "-q",
        "--quiet",
        action="store_true",
        help="no summary, progress or warnings on standard error, only errors (the rows are still written)",
    )
    parser.add_argument("-V", "--version", action=_Version)
    return parser


class _Version(argparse.Action):
    """--version, looked up only when asked for (it takes importlib.metadata)."""

    def __init__(self, option_strings: Sequence[str], dest: str, **kwargs: Any) -> None:
        super().__init__(option_strings, dest, nargs=0, default=argparse.SUPPRESS, help="show the version and exit")

    def __call__(self, parser: argparse.ArgumentParser, *arguments: Any) -> NoReturn:
        from .. import __version__

        _write_standard_output(f"{parser.prog} {__version__}\n")
        parser.exit()


def _sweep_limit(text: str) -> int:
    try:
        return parse_max_iter(text)
    except ValueError as error:
        raise argparse.ArgumentTypeError(str(error)) from None


def _thread_limit(text: str) -> int:
    try:
        return parse_threads(text)
    except ValueError as error:
        raise argparse.ArgumentTypeError(str(error)) from None


def _summary_form(text: str) -> str | int:
    if text in ("text", "json"):
        return text
    try:
        count = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(
            f"expected text, json or a number of communities to show, not {text!r}"
        ) from None
    if count < 1:
        raise argparse.ArgumentTypeError(f"the number of communities to show must be at least 1, not {count}")
    return count


def _fail(message: str, status: int = _EXIT_FAILURE) -> int:
    if sys.stderr is not None:
        with contextlib.suppress(Exception):
            sys.stderr.write(f"zyrt: error: {(message.splitlines() or [''])[0]}\n")
            sys.stderr.flush()
    return status


def _out_of_memory(error: BaseException) -> int:
    line = _OUT_OF_MEMORY
    if isinstance(error, NotEnoughMemory):  # refused before the work: it says what it needed and what there was
        with contextlib.suppress(Exception):
            line = f"zyrt: error: out of memory: {error}\n".encode()
    if sys.stderr is not None:
        with contextlib.suppress(Exception):
            sys.stderr.flush()
        with contextlib.suppress(Exception):
            os.write(2, line)
    return _EXIT_FAILURE
