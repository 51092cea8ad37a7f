"""Writing results: node and community rows as TSV, CSV or JSON, and files
that appear complete or not at all."""

from __future__ import annotations

import contextlib
import csv
import json
import os
import tempfile
from collections.abc import Iterator, Sequence
from typing import IO, Any

FORMATS = ("tsv", "csv", "json")
_ROWS_A_WRITE = 1 << 16


def format_for(output_path: str | None, chosen: str | None) -> str:
    """The chosen format, else the one the output file's extension names, else TSV."""
    if chosen is not None:
        return chosen
    if output_path is not None:
        extension = os.path.splitext(output_path)[1].lower().lstrip(".")
        if extension in FORMATS:
            return extension
    return "tsv"


def write_rows(file: IO[str], output_format: str, nodes: Sequence[Any], communities: Sequence[int]) -> None:
    """One row per node: TSV lines "node<TAB>community"; CSV with a header
    line; JSON as an array of {"node": ..., "community": ...} objects."""
    if output_format == "json":
        _write_json(file, nodes, communities)
        return
    writer = csv.writer(file, delimiter="\t" if output_format == "tsv" else ",", lineterminator="\n")
    if output_format == "csv":
        writer.writerow(("node", "community"))
    for start in range(0, len(nodes), _ROWS_A_WRITE):
        writer.writerows(
            zip(nodes[start : start + _ROWS_A_WRITE], communities[start : start + _ROWS_A_WRITE])
        )


def _write_json(file: IO[str], nodes: Sequence[Any], communities: Sequence[int]) -> None:
    rows = (json.dumps({"node": node, "community": community}) for node, community in zip(nodes, communities))
    file.write("[\n")
    for position, row in enumerate(rows):
        file.write(("  " if position == 0 else ",\n  ") + row)
    file.write("\n]\n" if nodes else "]\n")


@contextlib.contextmanager
def atomic_text_file(path: str) -> Iterator[IO[str]]:
    """A UTF-8 text file that appears at path complete or not at all."""
    with _replacing(path) as temporary, open(temporary, "w", encoding="utf-8", newline="") as file:
        yield file
        _make_durable(file)


@contextlib.contextmanager
def atomic_binary_file(path: str) -> Iterator[IO[bytes]]:
    """A binary file that appears at path complete or not at all."""
    with _replacing(path) as temporary, open(temporary, "wb") as file:
        yield file
        _make_durable(file)


@contextlib.contextmanager
def _replacing(path: str) -> Iterator[str]:
    """A temporary path beside path, renamed to path once the body has written
    it, so that a reader never sees half a file and a failure leaves path as
    it was."""
    directory = os.path.dirname(os.path.abspath(path))
    try:
        descriptor, temporary = tempfile.mkstemp(
            dir=directory, prefix=f".{os.path.basename(path)}.", suffix=".tmp"
        )
    except OSError as error:  # name the file asked for, not the temporary one
        raise OSError(error.errno, error.strerror, path) from None
    os.close(descriptor)
    try:
        yield temporary
        os.chmod(temporary, _mode_for(path))
        os.replace(temporary, path)
    except BaseException:
        with contextlib.suppress(OSError):
            os.unlink(temporary)
        raise


def _make_durable(file: IO[Any]) -> None:
    file.flush()
    os.fsync(file.fileno())


def _mode_for(path: str) -> int:
    """An existing file keeps its permissions; a new one gets the usual ones."""
    try:
        return os.stat(path).st_mode & 0o7777
    except OSError:
        umask = os.umask(0)
        os.umask(umask)
        return 0o666 & ~umask
