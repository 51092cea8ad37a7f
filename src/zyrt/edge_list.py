"""Edge list files: one edge a line, given by its two node labels.

Fields are separated by spaces or tabs, or by commas when the first data line
has one (then quoted CSV fields work too). Blank lines and lines starting with
'#' or '%' are skipped, and so is a header: by default the first line counts as
one when it holds no number and the next line holds one in its columns (so
"source target" above "1 2", or "from,to,weight" above "a,b,0.5"). Columns
after the second (weights and the like) are ignored.

Labels are integers when every label in the file is an integer that fits in 64
bits ("007" and "7" are then the same node); otherwise all labels are text.
Nodes get dense ids in order of first appearance.
"""

from __future__ import annotations

import csv
import re
from collections.abc import Callable, Iterable
from dataclasses import dataclass
from typing import TypeVar

import numpy as np
import numpy.typing as npt

from .errors import InputError
from .integer_parser import parse_integer_pairs
from .labels import IndexedEdges, index_hashable_labels, index_integer_labels

_BYTE_ORDER_MARK = b"\xef\xbb\xbf"
_INTEGER = re.compile(r"[+-]?[0-9]+", re.ASCII)
_NUMBER = re.compile(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?", re.ASCII)
_INT64_MIN, _INT64_MAX = -(2**63), 2**63 - 1
_SHOWN_CHARACTERS = 80

_Pairs = TypeVar("_Pairs", npt.NDArray[np.int64], Iterable[tuple[str, str]])


@dataclass(frozen=True)
class EdgeList:
    name: str
    indexed: IndexedEdges
    header: str | None  # the line skipped as a header, if one was
    has_extra_columns: bool


@dataclass(frozen=True)
class _Layout:
    comma_separated: bool
    header: str | None
    data_start: int  # byte offset of the first line after any header
    data_line: int  # its line number, counting from 1


def parse_edge_list(
    data: bytes,
    name: str,
    *,
    header: bool | None = None,
    on_progress: Callable[[float], None] | None = None,
) -> EdgeList:
    """Reads the edge list in data, raising InputError for unusable input.

    header: True or False says whether the first line that is not a comment is
    a header; None decides as the module describes.
    """
    if data.startswith(_BYTE_ORDER_MARK):
        data = data[len(_BYTE_ORDER_MARK) :]
    layout = _find_layout(data, name, header)
    if layout is None:
        raise InputError(f"{name} has no edges")
    fast = parse_integer_pairs(data, layout.data_start, layout.comma_separated, on_progress)
    if fast is not None:
        indexed = _index(index_integer_labels, fast.pairs, name)
        has_extra = fast.has_extra_columns
    else:
        indexed, has_extra = _read_line_by_line(data, layout, name)
    if len(indexed.edges) == 0:
        raise InputError(f"{name} has no edges")
    return EdgeList(name, indexed, layout.header, has_extra)


def _find_layout(data: bytes, name: str, header: bool | None) -> _Layout | None:
    """Finds any header, and the separator of the data, from the first two
    lines with content."""
    content: list[tuple[int, int, str]] = []  # line number, end offset, text
    line_number, start = 0, 0
    while start < len(data) and len(content) < 2:
        end = data.find(b"\n", start)
        end = len(data) if end < 0 else end
        line_number += 1
        text = _content(data[start:end], name, line_number)
        if text is not None:
            content.append((line_number, end, text))
        start = end + 1
    if not content:
        return None
    first_line, first_end, first_text = content[0]
    if header is None:
        comma = "," in first_text
        header = len(content) == 2 and _looks_like_header(
            _fields(first_text, comma, name, first_line),
            _fields(content[1][2], comma, name, content[1][0]),
        )
    if not header:
        first_start = data.rfind(b"\n", 0, first_end) + 1
        return _Layout("," in first_text, None, first_start, first_line)
    data_text = content[1][2] if len(content) == 2 else ""
    return _Layout("," in data_text, first_text.strip(), first_end + 1, first_line + 1)


def _read_line_by_line(data: bytes, layout: _Layout, name: str) -> tuple[IndexedEdges, bool]:
    """The general reader: any labels, and an exact message for a bad line."""
    labels: list[str] = []
    has_extra = False
    lines = data[layout.data_start :].split(b"\n")
    for line_number, raw_line in enumerate(lines, start=layout.data_line):
        text = _content(raw_line, name, line_number)
        if text is None:
            continue
        fields = _fields(text, layout.comma_separated, name, line_number)
        if not any(fields):
            continue  # a line of empty fields, such as ",,"
        if len(fields) < 2 or not fields[0] or not fields[1]:
            raise InputError(f"{name}, line {line_number}: expected two node labels: {_shown(text)}")
        labels += fields[:2]
        has_extra = has_extra or any(fields[2:])
    integers = _as_integers(labels)
    if integers is not None:
        return _index(index_integer_labels, integers.reshape(-1, 2), name), has_extra
    pairs = zip(labels[0::2], labels[1::2], strict=True)
    return _index(index_hashable_labels, pairs, name), has_extra


def _index(index: Callable[[_Pairs], IndexedEdges], pairs: _Pairs, name: str) -> IndexedEdges:
    try:
        return index(pairs)
    except ValueError as error:  # too many nodes or edges for the detector
        raise InputError(f"{name}: {error}") from None


def _as_integers(labels: list[str]) -> npt.NDArray[np.int64] | None:
    if not all(_INTEGER.fullmatch(label) for label in labels):
        return None
    values = [int(label) for label in labels]
    if values and (min(values) < _INT64_MIN or max(values) > _INT64_MAX):
        return None
    return np.array(values, dtype=np.int64)


def _fields(text: str, comma_separated: bool, name: str, line_number: int) -> list[str]:
    if not comma_separated:
        return text.split()
    if '"' not in text:
        return [field.strip() for field in text.split(",")]
    try:
        return [field.strip() for field in next(csv.reader([text.strip()], strict=True))]
    except csv.Error as error:
        raise InputError(f"{name}, line {line_number}: {error}: {_shown(text)}") from None


def _looks_like_header(first: list[str], second: list[str]) -> bool:
    """No number on the first line, and one below it on the second."""
    if any(_NUMBER.fullmatch(field) for field in first):
        return False
    return any(_NUMBER.fullmatch(field) for field in second[: len(first)])


def _content(raw_line: bytes, name: str, line_number: int) -> str | None:
    """The line's text, or None for a blank line or a comment. Comments are
    recognised before decoding, so they may hold any bytes."""
    stripped = raw_line.strip()
    if not stripped or stripped[:1] in (b"#", b"%"):
        return None
    try:
        text = raw_line.decode("utf-8")
    except UnicodeDecodeError:
        raise InputError(f"{name}, line {line_number} is not UTF-8 text: {_shown(raw_line)}") from None
    stripped_text = text.strip()
    return text if stripped_text and stripped_text[0] not in "#%" else None


def _shown(line: str | bytes) -> str:
    line = line.strip()
    if len(line) > _SHOWN_CHARACTERS:
        return repr(line[:_SHOWN_CHARACTERS]) + "..."
    return repr(line)
