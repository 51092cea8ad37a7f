"""Rows that the command wrote (one per node with its community number, as
TSV, CSV or JSON: see output), read back, so that a later run can keep their
community numbers (--relabel-like).

The format is recognised by the content, whatever the file is named: JSON
starts with "[" on a line without a tab, CSV with the header line
"node,community", and every TSV line holds a tab. Rows may come in any order.
The labels come back as text, except JSON's numbers; labels_like() turns them
into the labels of the graph they are matched with.

A row costs a few Python operations at most: the community numbers are
checked and converted all at once, and a row is looked at alone only to say
where a file is wrong.
"""

from __future__ import annotations

import csv
import io
import json
import re
from collections.abc import Callable, Sequence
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
_NOT_A_DIGIT = re.compile(r"[^0-9\n]")
_NOT_AN_INTEGER = re.compile(r"[^0-9\n-]")
_JSON_ROWS_PER_CHUNK = 1 << 16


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
        return _json_rows(text, name)
    if first_line.rstrip("\r") == _CSV_HEADER:
        return _csv_rows(text, name)
    return _tsv_rows(text, name)


def labels_like(nodes: list[Any], integer_labels: bool) -> tuple[npt.NDArray[Any] | list[Any], npt.NDArray[np.intp]]:
    """The rows' nodes as labels of a graph whose labels are integers
    (integer_labels) or text, and the rows they come from: a row whose node
    cannot be such a label (text that is no integer, for an integer graph)
    is left out, as no node of the graph matches it."""
    if not integer_labels:
        return [str(node) for node in nodes], np.arange(len(nodes), dtype=np.intp)
    if _integers_written_plainly(nodes):
        try:
            return np.array(nodes, dtype=np.int64), np.arange(len(nodes), dtype=np.intp)
        except OverflowError:  # beyond int64: no label of the graph, left out below
            pass
    rows: list[int] = []
    labels: list[int] = []
    for row, node in enumerate(nodes):
        if isinstance(node, int) or _INTEGER.fullmatch(node):
            label = int(node)
            if INT64_MIN <= label <= INT64_MAX:
                rows.append(row)
                labels.append(label)
    return np.array(labels, dtype=np.int64), np.array(rows, dtype=np.intp)


def _integers_written_plainly(nodes: list[Any]) -> bool:
    """Whether every node is an integer, or text of digits with a minus sign
    at most (which int() reads as the edge list reader does)."""
    if all(type(node) is int for node in nodes):
        return True
    if not all(type(node) is str for node in nodes) or "" in nodes:
        return False
    lines = "\n" + "\n".join(nodes) + "\n"
    signs_first = lines.count("-") == lines.count("\n-") and "-\n" not in lines
    return signs_first and _NOT_AN_INTEGER.search(lines) is None


def _tsv_rows(text: str, name: str) -> ResultRows:
    """node<TAB>community lines; the label is all before the last tab."""
    lines = (text.replace("\r\n", "\n") if "\r" in text else text).split("\n")
    nodes: list[Any] = []
    numbers: list[str] = []
    for line_number, line in enumerate(lines, start=1):
        node, tab, community = line.rpartition("\t")
        if not tab:
            if not line.strip():  # a blank line, such as the one after the last line end
                continue
            raise input_error(
                name, "expected a node, a tab and its community number", line=line_number, shown=repr(line[:80])
            )
        nodes.append(node)
        numbers.append(community)

    def line_of_row(row: int) -> int:  # the rows are the lines with a tab
        return [number for number, line in enumerate(lines, start=1) if "\t" in line][row]

    return ResultRows(name, nodes, _community_numbers(numbers, name, line_of_row))


def _csv_rows(text: str, name: str) -> ResultRows:
    """After the header, rows of a node and its community number; a quoted
    label may hold commas, quotes and line ends."""
    nodes: list[Any] = []
    numbers: list[str] = []
    reader = csv.reader(io.StringIO(text, newline=""))
    next(reader)  # the header
    for row in reader:
        if len(row) == 2:
            nodes.append(row[0])
            numbers.append(row[1])
        elif row:
            raise input_error(name, "expected a node and its community number", line=reader.line_num, shown=repr(row))

    def line_of_row(wanted: int) -> int:
        again = csv.reader(io.StringIO(text, newline=""))
        next(again)
        rows = (again.line_num for row in again if row)
        return next(line for position, line in enumerate(rows) if position == wanted)

    return ResultRows(name, nodes, _community_numbers(numbers, name, line_of_row))


def _json_rows(text: str, name: str) -> ResultRows:
    """An array of {"node": ..., "community": ...} objects."""
    rows = _json_rows_as_written(text)
    if rows is None:
        rows = _json_rows_one_by_one(text, name)
    nodes, values = rows
    for node in nodes:
        if isinstance(node, bool) or not isinstance(node, (str, int)):
            raise input_error(name, f"a node label must be text or an integer, not {node!r}")
    return ResultRows(name, nodes, _community_numbers(values, name, None))


def _json_rows_as_written(text: str) -> tuple[list[Any], list[Any]] | None:
    """The rows of the layout the command writes ("[" alone on the first
    line, an object a line, "]" alone on the last), decoded a chunk of lines
    at a time; None for any other layout, or where the objects are not rows."""
    lines = text.rstrip(_JSON_SPACE).split("\n")
    if len(lines) < 2 or lines[0].strip() != "[" or lines[-1].strip() != "]":
        return None
    nodes: list[Any] = []
    values: list[Any] = []
    for start in range(1, len(lines) - 1, _JSON_ROWS_PER_CHUNK):
        chunk = "\n".join(lines[start : min(start + _JSON_ROWS_PER_CHUNK, len(lines) - 1)]).rstrip(_JSON_SPACE)
        try:
            objects = json.loads("[" + chunk.removesuffix(",") + "]")
        except json.JSONDecodeError:
            return None
        if not all(type(row) is dict and row.keys() == {"node", "community"} for row in objects):
            return None
        nodes += [row["node"] for row in objects]
        values += [row["community"] for row in objects]
    return nodes, values


def _json_rows_one_by_one(text: str, name: str) -> tuple[list[Any], list[Any]]:
    """Any layout of the array, decoded an object at a time, so that no
    object is kept for more than its two values."""
    decoder = json.JSONDecoder()
    nodes: list[Any] = []
    values: list[Any] = []
    position = _after_space(text, _after_space(text, 0) + 1)  # past the "["
    if text.startswith("]", position):
        return nodes, values
    while True:
        try:
            row, position = decoder.raw_decode(text, position)
        except json.JSONDecodeError as error:
            raise input_error(name, f"not JSON: {error.msg}", line=error.lineno) from None
        if not isinstance(row, dict) or set(row) != {"node", "community"}:
            raise input_error(name, 'expected {"node": ..., "community": ...}', shown=repr(row)[:80])
        nodes.append(row["node"])
        values.append(row["community"])
        position = _after_space(text, position)
        if text.startswith(",", position):
            position = _after_space(text, position + 1)
        elif text.startswith("]", position):
            break
        else:
            raise input_error(name, "not JSON: expected ',' or ']' after a row")
    if text[position + 1 :].strip():
        raise input_error(name, "not JSON: more after the closing ']'")
    return nodes, values


def _after_space(text: str, position: int) -> int:
    while position < len(text) and text[position] in _JSON_SPACE:
        position += 1
    return position


def _community_numbers(
    values: Sequence[Any], name: str, line_of_row: Callable[[int], int] | None
) -> npt.NDArray[np.int64]:
    """The rows' community numbers, whole numbers from 0: given as text
    (TSV, CSV) or as JSON's numbers. Plain digits, the command's own way of
    writing them, are converted all at once; anything else a value at a time,
    which finds the row to name in the message."""
    if _written_plainly(values):
        try:
            return np.array(values, dtype=np.int64)
        except OverflowError:  # above int64: said below
            pass
    numbers = []
    for row, value in enumerate(values):
        number = _number(value)
        if number is None:
            line = None if line_of_row is None else line_of_row(row)
            raise input_error(name, "a community number must be a whole number from 0", line=line, shown=repr(value))
        numbers.append(number)
    return np.array(numbers, dtype=np.int64)


def _written_plainly(values: Sequence[Any]) -> bool:
    """Whether every value is a number from 0 as the command writes it:
    digits alone, or a JSON integer."""
    if all(type(value) is int for value in values):
        return not values or min(values) >= 0
    if all(type(value) is str for value in values):
        return "" not in values and _NOT_A_DIGIT.search("\n".join(values)) is None
    return False


def _number(value: object) -> int | None:
    """A community number, or None for anything else."""
    if isinstance(value, str) and _INTEGER.fullmatch(value.strip()):
        value = int(value)
    if isinstance(value, bool) or not isinstance(value, int) or not 0 <= value <= INT64_MAX:
        return None
    return value
