"""JSON text in pieces, for documents that hold large numpy arrays (a value
per community, of which a graph can have millions): an array is written a
chunk at a time, so that it never becomes one Python object per value all at
once, nor one string. The text equals json.dumps's with its default
separators, NaN given as null."""

from __future__ import annotations

import json
import math
from collections.abc import Iterator
from typing import Any

import numpy as np

_VALUES_PER_CHUNK = 1 << 16


def json_chunks(value: Any) -> Iterator[str]:
    """value as JSON, in pieces: numpy arrays (1-D) and dicts (with str keys)
    piece by piece, anything else by json.dumps (UTF-8 text unescaped)."""
    if isinstance(value, np.ndarray):
        yield from _array_chunks(value)
    elif isinstance(value, dict):
        yield "{"
        for position, (key, item) in enumerate(value.items()):
            yield (", " if position else "") + json.dumps(key, ensure_ascii=False) + ": "
            yield from json_chunks(item)
        yield "}"
    else:
        yield json.dumps(value, ensure_ascii=False)


def _array_chunks(values: np.ndarray[Any, Any]) -> Iterator[str]:
    yield "["
    for start in range(0, len(values), _VALUES_PER_CHUNK):
        chunk = values[start : start + _VALUES_PER_CHUNK]
        items: list[Any] = chunk.tolist()
        if chunk.dtype.kind == "f" and np.isnan(chunk).any():
            items = [None if math.isnan(item) else item for item in items]
        yield ("" if start == 0 else ", ") + json.dumps(items)[1:-1]
    yield "]"
