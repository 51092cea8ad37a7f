"""Rows of results: one per node with its community, as TSV, CSV or JSON in
UTF-8, written natively to a file descriptor (see output_files for where it
goes). This module loads the native writer only when rows are written, so
that the command can name the formats before anything heavy is loaded.
"""

from __future__ import annotations

import os
from typing import Any, NamedTuple, Protocol

from .output_files import OutputError


class RowFormat(NamedTuple):
    key: str  # what -f takes, and the native writer
    name: str  # what messages show
    extensions: tuple[str, ...]  # of an output file's name, as messages name them
    other_extensions: tuple[str, ...] = ()  # taken too, without a word


ROW_FORMATS = (
    RowFormat("tsv", "TSV", (".tsv", ".txt"), (".tab",)),
    RowFormat("csv", "CSV", (".csv",)),
    RowFormat("json", "JSON", (".json",)),
)
DEFAULT = ROW_FORMATS[0]  # also for an output file whose name has no extension
FORMATS = tuple(row_format.key for row_format in ROW_FORMATS)


class UnnamedRowFormat(OutputError):
    """An output file whose extension names no format of rows, with no -f to
    say one: a wrong command line, so the command exits with status 2."""


def format_for(output_path: str | None, chosen: str | None, written_through: bool = False) -> str:
    """The chosen format, else the one the output file's extension names,
    else TSV (for standard output, a FIFO or a device). An extension that
    names no format of rows (out.parquet) is refused rather than given TSV."""
    if chosen is not None:
        return chosen
    if output_path is None or written_through:
        return DEFAULT.key
    extension = os.path.splitext(os.path.basename(output_path))[1].lower()
    if not extension:
        return DEFAULT.key
    for row_format in ROW_FORMATS:
        if extension in row_format.extensions + row_format.other_extensions:
            return row_format.key
    named = [f"{row_format.name} ({', '.join(row_format.extensions)})" for row_format in ROW_FORMATS]
    options = [f"-f {key}" for key in FORMATS]
    raise UnnamedRowFormat(
        f"cannot write {output_path!r}: rows are written as {_either(named)}, not {extension}; "
        f"say {_either(options)} to write one of them"
    )


def formats_help() -> str:
    """The -f option's help."""
    return (
        f"rows as {DEFAULT.key} (the default), {_either(list(FORMATS[1:]))}; by default taken from the --output "
        "file's extension"
    )


def _either(items: list[str]) -> str:
    return ", ".join(items[:-1]) + " or " + items[-1] if len(items) > 1 else items[0]


class BinaryStream(Protocol):
    def write(self, data: bytes, /) -> int: ...


def write_rows(target: int | BinaryStream, output_format: str, node_order: Any, community: Any, nodes: Any) -> None:
    """One row per node of node_order (ids), with its label (nodes[id]: an
    int64 array, native text labels or a list of str) and community[id]:
    TSV lines "node<TAB>community"; CSV with a header line; JSON as an array
    of {"node": ..., "community": ...} objects. target is a file descriptor,
    or a binary stream."""
    from .. import _native

    _native.write_rows(target, output_format, node_order, community, nodes)
