"""Rows of results: one per node with its community, as TSV, CSV or JSON in
UTF-8, written natively to a file descriptor (see output_files for where it
goes). This module loads the native writer only when rows are written, so
that the command can name the formats before anything heavy is loaded.
"""

from __future__ import annotations

import os
from typing import Any, Protocol

from .output_files import OutputError

FORMATS = ("tsv", "csv", "json")
# What an output file's name says; a name without an extension gets TSV.
_EXTENSIONS = {"": "tsv", ".tsv": "tsv", ".txt": "tsv", ".tab": "tsv", ".csv": "csv", ".json": "json"}


def format_for(output_path: str | None, chosen: str | None, written_through: bool = False) -> str:
    """The chosen format, else the one the output file's extension names,
    else TSV (for standard output, a FIFO or a device). An extension that
    names no format of rows (out.parquet) is refused rather than given TSV."""
    if chosen is not None:
        return chosen
    if output_path is None or written_through:
        return "tsv"
    extension = os.path.splitext(os.path.basename(output_path))[1].lower()
    if extension not in _EXTENSIONS:
        raise OutputError(
            f"cannot write {output_path!r}: rows are written as TSV (.tsv, .txt), CSV (.csv) or "
            f"JSON (.json), not {extension}; say -f tsv, -f csv or -f json to write one of them"
        )
    return _EXTENSIONS[extension]


class BinaryStream(Protocol):
    def write(self, data: bytes, /) -> int: ...


def write_rows(target: int | BinaryStream, output_format: str, node_order: Any, community: Any, labels: Any) -> None:
    """One row per node of node_order (ids), with its label (labels[id]: an
    int64 array, native text labels or a list of str) and community[id]:
    TSV lines "node<TAB>community"; CSV with a header line; JSON as an array
    of {"node": ..., "community": ...} objects. target is a file descriptor,
    or a binary stream."""
    from . import _native

    _native.write_rows(target, output_format, node_order, community, labels)
