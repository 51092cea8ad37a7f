"""Rows of results: one per node with its community, as TSV, CSV or JSON,
written as UTF-8 to a binary stream (see output_files for where it goes)."""

from __future__ import annotations

import csv
import io
import json
import os
from collections.abc import Iterator, Sequence
from typing import Any, Protocol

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


class BinaryStream(Protocol):
    def write(self, data: bytes, /) -> object: ...


def write_rows(
    stream: BinaryStream, output_format: str, nodes: Sequence[Any], communities: Sequence[int]
) -> None:
    """One row per node, as UTF-8 whatever the locale: TSV lines
    "node<TAB>community"; CSV with a header line; JSON as an array of
    {"node": ..., "community": ...} objects."""
    for text in _row_text(output_format, nodes, communities):
        stream.write(text.encode("utf-8"))


def _row_text(output_format: str, nodes: Sequence[Any], communities: Sequence[int]) -> Iterator[str]:
    if output_format == "json":
        yield from _json_text(nodes, communities)
        return
    for start in range(0, max(len(nodes), 1), _ROWS_A_WRITE):
        text = io.StringIO()
        writer = csv.writer(text, delimiter="\t" if output_format == "tsv" else ",", lineterminator="\n")
        if output_format == "csv" and start == 0:
            writer.writerow(("node", "community"))
        writer.writerows(
            zip(nodes[start : start + _ROWS_A_WRITE], communities[start : start + _ROWS_A_WRITE])
        )
        yield text.getvalue()


def _json_text(nodes: Sequence[Any], communities: Sequence[int]) -> Iterator[str]:
    yield "[\n"
    for start in range(0, len(nodes), _ROWS_A_WRITE):
        rows = (
            json.dumps({"node": node, "community": community})
            for node, community in zip(
                nodes[start : start + _ROWS_A_WRITE], communities[start : start + _ROWS_A_WRITE]
            )
        )
        yield ("  " if start == 0 else ",\n  ") + ",\n  ".join(rows)
    yield "\n]\n" if nodes else "]\n"
