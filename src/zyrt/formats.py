"""Which format a graph file is in: told by its content where the format
marks it (a Matrix Market banner, NumPy's and Parquet's magic bytes, XML, GML's
"graph [", Pajek's "*Vertices"), else by its name's extension, else by a
METIS header, else an edge list."""

from __future__ import annotations

import os
import re
from typing import Any

# The names --input-format takes, and the names messages and summaries give.
FORMATS = {
    "edgelist": "edge list",
    "matrixmarket": "Matrix Market",
    "metis": "METIS",
    "pajek": "Pajek",
    "gml": "GML",
    "graphml": "GraphML",
    "npy": "NumPy",
    "parquet": "Parquet",
}

_EXTENSIONS = {
    ".mtx": "matrixmarket",
    ".mm": "matrixmarket",
    ".graph": "metis",
    ".metis": "metis",
    ".net": "pajek",
    ".pajek": "pajek",
    ".gml": "gml",
    ".graphml": "graphml",
    ".npy": "npy",
    ".parquet": "parquet",
    ".pq": "parquet",
}
_COMPRESSION_EXTENSIONS = (".gz", ".bz2", ".xz")

_HEAD_BYTES = 1 << 16  # where the signatures are looked for
_NPY_MAGIC = b"\x93NUMPY"
_PARQUET_MAGIC = b"PAR1"
_BYTE_ORDER_MARK = b"\xef\xbb\xbf"
# GML: comments ("#"), then "graph [", perhaps after Creator and Version lines.
_GML = re.compile(rb"(?:[ \t\r\n]*#[^\r\n]*)*[ \t\r\n]*(?:(?:Creator|Version)[ \t][^\r\n]*[\r\n]+[ \t\r\n]*)*graph[ \t\r\n]*\[")
# Pajek: comments ("%"), then "*Vertices n" (or "*Network name" before it).
_PAJEK = re.compile(rb"(?:[ \t\r\n]*%[^\r\n]*)*[ \t\r\n]*\*(?:vertices|network)\b", re.IGNORECASE)
_XML = re.compile(rb"[ \t\r\n]*<")
_GRAPHML = re.compile(rb"<graphml[ \t\r\n>]")
# METIS: comments ("%"), then "n m [fmt [ncon]]", fmt being at most three digits of 0 and 1.
_METIS_HEADER = re.compile(
    rb"(?:[ \t]*%[^\r\n]*(?:\r\n|\r|\n)|[ \t]*(?:\r\n|\r|\n))*[ \t]*([0-9]+)[ \t]+([0-9]+)"
    rb"(?:[ \t]+([01]{1,3})(?:[ \t]+([0-9]+))?)?[ \t]*(?:\r\n|\r|\n|$)"
)


def format_by_content(data: Any) -> str | None:
    """The format that the start of data marks as its own, if any."""
    head = bytes(memoryview(data)[:_HEAD_BYTES])
    if head.startswith(_NPY_MAGIC):
        return "npy"
    if head.startswith(_PARQUET_MAGIC):
        return "parquet"
    head = head.removeprefix(_BYTE_ORDER_MARK)
    if head.lstrip().startswith(b"%%MatrixMarket"):
        return "matrixmarket"
    if _XML.match(head):
        return "graphml" if _GRAPHML.search(head) else "xml"
    if _GML.match(head):
        return "gml"
    if _PAJEK.match(head):
        return "pajek"
    return None


def format_by_name(path: str | None) -> str | None:
    """The format that a file's extension names (under .gz, .bz2 or .xz)."""
    if path is None:
        return None
    name = os.path.basename(path).lower()
    for compression in _COMPRESSION_EXTENSIONS:
        name = name.removesuffix(compression)
    return _EXTENSIONS.get(os.path.splitext(name)[1])


def metis_header(data: Any) -> tuple[int, int] | None:
    """(n, m) when the first line that is not a comment could be a METIS
    header "n m [fmt [ncon]]" and no more lines follow it than a METIS graph
    of n vertices has: a cheap test, before the file is read as one."""
    head = bytes(memoryview(data)[:_HEAD_BYTES])
    match = _METIS_HEADER.match(head.removeprefix(_BYTE_ORDER_MARK))
    if match is None:
        return None
    vertices, edges = int(match.group(1)), int(match.group(2))
    if vertices == 0:
        return None
    offset = match.end() + (len(_BYTE_ORDER_MARK) if head.startswith(_BYTE_ORDER_MARK) else 0)
    # One line per vertex; some slack for comment lines and blank lines at the end.
    if _lines_beyond(data, offset, vertices + 16 + vertices // 16):
        return None
    return vertices, edges


def _lines_beyond(data: Any, offset: int, limit: int) -> bool:
    """Whether data holds more than limit line ends from offset on; stops
    looking as soon as it does."""
    view = memoryview(data)
    count = 0
    step = 1 << 20
    for start in range(offset, len(view), step):
        block = bytes(view[start : start + step])
        count += block.count(b"\n") or block.count(b"\r")
        if count > limit:
            return True
    return False
