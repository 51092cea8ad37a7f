"""Vectorised reading of edge lists whose two label columns are all integers.

This is the common case for large graphs, so it runs on whole blocks of bytes
with numpy and never loops over lines in Python. It only ever accepts input
that the line-by-line reader would read to the same pairs; anything else
(string labels, quotes, a line with one label, numbers too long for 64 bits)
makes it give up and leaves the input to that reader, which also names the
offending line.
"""

from __future__ import annotations

import re
from collections.abc import Callable
from dataclasses import dataclass

import numpy as np
import numpy.typing as npt

BLOCK_BYTES = 8 << 20

# Decimal digits of the longest label taken here: 18 always fit in 64 bits.
_MAX_DIGITS = 18

_NEWLINE, _TAB, _CR, _SPACE = 10, 9, 13, 32
_COMMA, _PLUS, _MINUS, _ZERO = 44, 43, 45, 48
_COMMENT_LINE = re.compile(rb"(?m)^[ \t\r]*[#%][^\n]*")


@dataclass(frozen=True)
class IntegerPairs:
    pairs: npt.NDArray[np.int64]  # shape (m, 2), in input order
    has_extra_columns: bool


def parse_integer_pairs(
    data: bytes,
    start: int,
    comma_separated: bool,
    on_progress: Callable[[float], None] | None = None,
) -> IntegerPairs | None:
    """Reads the first two fields of every data line from data[start:] as
    integers, or returns None.

    Blank lines and lines starting with '#' or '%' (after blanks) are skipped;
    fields are separated by runs of spaces and tabs, or by single commas when
    comma_separated.
    """
    blocks: list[npt.NDArray[np.int64]] = []
    has_extra = False
    while start < len(data):
        end = _block_end(data, start)
        block = _parse_block(data[start:end], comma_separated)
        if block is None:
            return None
        blocks.append(block.pairs)
        has_extra |= block.has_extra_columns
        start = end
        if on_progress is not None:
            on_progress(start / len(data))
    pairs = np.concatenate(blocks) if blocks else np.empty((0, 2), np.int64)
    return IntegerPairs(pairs, has_extra)


def _block_end(data: bytes, start: int) -> int:
    """The end of a block of about BLOCK_BYTES that stops after a newline."""
    if start + BLOCK_BYTES >= len(data):
        return len(data)
    newline = data.find(b"\n", start + BLOCK_BYTES - 1)
    return len(data) if newline < 0 else newline + 1


def _parse_block(block: bytes, comma_separated: bool) -> IntegerPairs | None:
    if b"#" in block or b"%" in block:
        block = _COMMENT_LINE.sub(b"", block)
    raw = np.frombuffer(block, dtype=np.uint8)
    newline = raw == _NEWLINE
    separator = newline | (raw == _SPACE) | (raw == _TAB) | (raw == _CR)
    comma = raw == _COMMA if comma_separated else None
    if comma is not None:
        separator |= comma

    # A token is a maximal run of non-separator bytes.
    in_token = (~separator).view(np.int8)
    step = np.diff(in_token, prepend=np.int8(0), append=np.int8(0))
    starts = np.flatnonzero(step == 1)
    ends = np.flatnonzero(step == -1)
    if starts.size == 0:
        return IntegerPairs(np.empty((0, 2), np.int64), False)

    # Rank of each token within its line: 0 for the first, 1 for the second...
    line = np.cumsum(newline, dtype=np.int64)[starts]
    first_in_line = np.empty(starts.size, dtype=bool)
    first_in_line[0] = True
    np.not_equal(line[1:], line[:-1], out=first_in_line[1:])
    position = np.arange(starts.size)
    rank = position - np.maximum.accumulate(np.where(first_in_line, position, 0))

    if comma is not None and not _labels_fill_first_two_fields(comma, newline, starts, line, rank):
        return None
    label = rank < 2
    label_count = int(np.count_nonzero(label))
    if int(np.count_nonzero(rank == 1)) * 2 != label_count:
        return None  # some line has a single label
    values = _parse_integers(raw, starts[label], ends[label])
    if values is None:
        return None
    return IntegerPairs(values.reshape(-1, 2), label_count != starts.size)


def _labels_fill_first_two_fields(
    comma: npt.NDArray[np.bool_],
    newline: npt.NDArray[np.bool_],
    starts: npt.NDArray[np.intp],
    line: npt.NDArray[np.int64],
    rank: npt.NDArray[np.intp],
) -> bool:
    """With commas, the first two tokens of a line must be the whole of fields
    0 and 1: "1,,2" or "1 2,3" would otherwise pass for the pair (1, 2)."""
    comma_at = np.flatnonzero(comma)
    line_starts = np.concatenate(([0], np.flatnonzero(newline) + 1))
    field = np.searchsorted(comma_at, starts) - np.searchsorted(comma_at, line_starts[line])
    return not np.any(np.where(rank < 2, field != rank, field < 2))


def _parse_integers(
    raw: npt.NDArray[np.uint8], starts: npt.NDArray[np.intp], ends: npt.NDArray[np.intp]
) -> npt.NDArray[np.int64] | None:
    """Optionally signed decimal integers, or None if any token is not one."""
    lead = raw[starts]
    negative = lead == _MINUS
    digits_start = starts + (negative | (lead == _PLUS))
    digit_count = ends - digits_start
    if digit_count.size == 0:
        return np.empty(0, np.int64)
    if int(digit_count.min()) < 1 or int(digit_count.max()) > _MAX_DIGITS:
        return None
    # Right-align the digits in a table padded with '0', one column per power of ten.
    width = int(digit_count.max())
    index = ends[:, None] - width + np.arange(width)
    padding = index < digits_start[:, None]
    table = raw[np.maximum(index, 0)]
    table[padding] = _ZERO
    table -= np.uint8(_ZERO)
    if np.any(table > 9):
        return None
    values: npt.NDArray[np.int64] = table[:, 0].astype(np.int64)
    for column in range(1, width):
        values *= 10
        values += table[:, column]
    values[negative] *= -1
    return values
