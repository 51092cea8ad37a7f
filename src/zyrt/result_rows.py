"""Rows that the command wrote (one per node with its community number, as
TSV, CSV or JSON: see output), read back, so that a later run can keep their
community numbers (--relabel-like).

The format is recognised by the content, whatever the file is named: JSON
starts with "[" on a line without a tab, CSV with the header line
"node,community", and every TSV line holds a tab. Rows may come in any order.
The labels come back as text, except JSON's numbers; labels_like() turns them
into the labels of the graph they are matched with.
"""

from __future__ import annotations

import csv
import io
import json
import re
from dataclasses import dataclass
from typing import Any

import numpy as np
import numpy.typing as npt

from .errors import input_error
from .input_source import loaded
from .limits import INT64_MAX, INT64_MIN

_CSV_HEADER = "node,community"
_JSON_SPACE = " \t\r\n"
_INTEGER = re.compile(r"-?[0-9]+")


@dataclass(frozen=True)
class ResultRows:
    """nodes[i] was in community numbers[i]."""

    name: str  # as messages show it
    nodes: list[Any]  # str, or int where JSON gave a number
    numbers: npt.NDArray[np.int64]


def read_result_rows(path: str) -> ResultRows:
    with loaded(path) as content:
        name = content.name
        try:
            text = bytes(content.data).decode("utf-8")
        except UnicodeDecodeError as error:
            raise input_error(name, f"byte {error.start} is not UTF-8 text") from None
    first_line = text[: text.find("\n")] if "\n" in text else text
    if first_line.lstrip().startswith("[") and "\t" not in first_line:
        nodes, numbers = _json_rows(text, name)
    elif first_line.rstrip("\r") == _CSV_HEADER:
        nodes, numbers = _csv_rows(text, name)
    else:
        nodes, numbers = _tsv_rows(text, name)
    return ResultRows(name, nodes, np.array(numbers, dtype=np.int64))


def labels_like(nodes: list[Any], integer_labels: bool) -> tuple[npt.NDArray[Any] | list[Any], npt.NDArray[np.intp]]:
    """The rows' nodes as labels of a graph whose labels are integers
    (integer_labels) or text, and the rows they come from: a row whose node
    cannot be such a label (text that is no integer, for an integer graph)
    is left out, as no node of the graph matches it."""
    if not integer_labels:
        return [str(node) for node in nodes], np.arange(len(nodes), dtype=np.intp)
    rows: list[int] = []
    labels: list[int] = []
    for row, node in enumerate(nodes):
        if isinstance(node, int) or _INTEGER.fullmatch(node):
            label = int(node)
            if INT64_MIN <= label <= INT64_MAX:
                rows.append(row)
                labels.append(label)
    return np.array(labels, dtype=np.int64), np.array(rows, dtype=np.intp)


def _tsv_rows(text: str, name: str) -> tuple[list[Any], list[int]]:
    """node<TAB>community lines; the label is all before the last tab."""
    nodes: list[Any] = []
    numbers: list[int] = []
    for line_number, line in enumerate(text.split("\n"), start=1):
        if not line.strip():
            continue
        node, tab, community = line.rpartition("\t")
        if not tab:
            raise input_error(
                name, "expected a node, a tab and its community number", line=line_number, shown=repr(line[:80])
            )
        nodes.append(node)
        numbers.append(_number(community, name, line_number))
    return nodes, numbers


def _csv_rows(text: str, name: str) -> tuple[list[Any], list[int]]:
    """After the header, rows of a node and its community number; a quoted
    label may hold commas, quotes and line ends."""
    nodes: list[Any] = []
    numbers: list[int] = []
    reader = csv.reader(io.StringIO(text, newline=""))
    next(reader)  # the header
    for row in reader:
        if not row:
            continue
        if len(row) != 2:
            raise input_error(name, "expected a node and its community number", line=reader.line_num, shown=repr(row))
        nodes.append(row[0])
        numbers.append(_number(row[1], name, reader.line_num))
    return nodes, numbers


def _json_rows(text: str, name: str) -> tuple[list[Any], list[int]]:
    """An array of {"node": ..., "community": ...} objects, decoded one at a
    time, so that no object is kept for more than its two values."""
    decoder = json.JSONDecoder()
    nodes: list[Any] = []
    numbers: list[int] = []
    position = _after_space(text, _after_space(text, 0) + 1)  # past the "["
    if text.startswith("]", position):
        return nodes, numbers
    while True:
        try:
            row, position = decoder.raw_decode(text, position)
        except json.JSONDecodeError as error:
            raise input_error(name, f"not JSON: {error.msg}", line=error.lineno) from None
        if not isinstance(row, dict) or set(row) != {"node", "community"}:
            raise input_error(name, 'expected {"node": ..., "community": ...}', shown=repr(row)[:80])
        nodes.append(_json_label(row["node"], name))
        numbers.append(_number(row["community"], name, None))
        position = _after_space(text, position)
        if text.startswith(",", position):
            position = _after_space(text, position + 1)
        elif text.startswith("]", position):
            break
        else:
            raise input_error(name, "not JSON: expected ',' or ']' after a row")
    if text[position + 1 :].strip():
        raise input_error(name, "not JSON: more after the closing ']'")
    return nodes, numbers


def _after_space(text: str, position: int) -> int:
    while position < len(text) and text[position] in _JSON_SPACE:
        position += 1
    return position


def _json_label(label: object, name: str) -> Any:
    if isinstance(label, bool) or not isinstance(label, (str, int)):
        raise input_error(name, f"a node label must be text or an integer, not {label!r}")
    return label


def _number(value: object, name: str, line: int | None) -> int:
    """A community number: a whole number from 0."""
    if isinstance(value, str) and _INTEGER.fullmatch(value.strip()):
        value = int(value)
    if isinstance(value, bool) or not isinstance(value, int) or not 0 <= value < 2**63:
        raise input_error(name, "a community number must be a whole number from 0", line=line, shown=repr(value))
    return value
