"""Which format a graph file is in: told by its content where the format
marks it (a Matrix Market banner, NumPy's and Parquet's magic bytes, XML, GML's
"graph [", Pajek's "*Vertices"), else by its name's extension, else by a
METIS header and lists, else an edge list."""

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
_LINE_END = re.compile(rb"\r\n|\r|\n")
_NPY_MAGIC = b"\x93NUMPY"
_PARQUET_MAGIC = b"PAR1"
_BYTE_ORDER_MARK = b"\xef\xbb\xbf"
# GML: comments ("#"), then "graph [", perhaps after Creator and Version lines.
_GML = re.compile(
    rb"(?:[ \t\r\n]*#[^\r\n]*)*[ \t\r\n]*(?:(?:Creator|Version)[ \t][^\r\n]*[\r\n]+[ \t\r\n]*)*graph[ \t\r\n]*\["
)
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


def is_binary(head: bytes) -> bool:
    """Whether data starting with head is in a binary format, which may hold
    any byte (text holds no NUL)."""
    return head.startswith((_NPY_MAGIC, _PARQUET_MAGIC))


def format_by_name(path: str | None) -> str | None:
    """The format that a file's extension names (under .gz, .bz2 or .xz)."""
    if path is None:
        return None
    name = os.path.basename(path).lower()
    for compression in _COMPRESSION_EXTENSIONS:
        name = name.removesuffix(compression)
    return _EXTENSIONS.get(os.path.splitext(name)[1])


def could_be_metis(data: Any) -> bool:
    """Whether data could be a METIS graph: a cheap test on its start, before
    it is read as one. The first line that is not a comment must read as a
    header "n m [fmt [ncon]]", no more lines may follow it than a graph of n
    vertices has, and the adjacency lists at the start must name vertices
    1 .. n, each listing the others that list it. An edge list rarely passes
    (its first edge would have to pass for a header, and its next edges for
    lists), and a METIS graph always does."""
    view = memoryview(data)
    head = bytes(view[:_HEAD_BYTES])
    skipped = len(_BYTE_ORDER_MARK) if head.startswith(_BYTE_ORDER_MARK) else 0
    match = _METIS_HEADER.match(head, skipped)
    if match is None:
        return False
    vertices = int(match.group(1))
    if vertices == 0:
        return False
    # One line per vertex; some slack for comment lines and blank lines at the end.
    if _lines_beyond(view, match.end(), vertices + 16 + vertices // 16):
        return False
    lines = _LINE_END.split(head[match.end() :])
    if len(view) > len(head) or not lines[-1]:
        lines.pop()  # cut at the end of the head, or nothing after the last line end
    fmt = (match.group(3) or b"0").decode("ascii").zfill(3)
    weights = (fmt[0] == "1") + (int(match.group(4) or 1) if fmt[1] == "1" else 0)
    return _lists_agree(lines, vertices, weights, 2 if fmt[2] == "1" else 1)


def _lists_agree(lines: list[bytes], vertices: int, weights: int, step: int) -> bool:
    """Whether the adjacency lists in lines (of vertices 1, 2, ...) name
    vertices 1 .. vertices, each listing those that list it. weights: the
    values before each list; step: 2 where each neighbour has a weight."""
    lists: list[set[int]] = []
    for line in lines:
        if line.lstrip().startswith(b"%"):
            continue
        fields = line.split()
        if not all(field.isdigit() for field in fields):
            return False
        neighbours = {int(field) for field in fields[weights::step]}
        if any(not 1 <= neighbour <= vertices for neighbour in neighbours):
            return False
        lists.append(neighbours)
    return all(
        vertex in lists[neighbour - 1]
        for vertex, neighbours in enumerate(lists, start=1)
        for neighbour in neighbours
        if neighbour <= len(lists)
    )


def _lines_beyond(view: memoryview, offset: int, limit: int) -> bool:
    """Whether view holds more than limit line ends from offset on; stops
    looking as soon as it does."""
    count = 0
    step = 1 << 20
    for start in range(offset, len(view), step):
        block = bytes(view[start : start + step])
        count += block.count(b"\n") or block.count(b"\r")
        if count > limit:
            return True
    return False
