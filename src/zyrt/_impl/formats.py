"""The graph file formats that zyrt reads, one record each, and how a file's
format is found: by its content where the format marks it (NumPy's and
Parquet's magic bytes, a Matrix Market banner, GraphML's XML, GML's
"graph [", Pajek's "*Vertices"), else by its name's extension, else by a
guess from its content (a METIS header and lists), else it is an edge list.

A record holds all that the package needs of its format: the name that
--input-format and read_edge_list(format=...) take, the name that messages
and summaries show, the phrase of the command's help, the extensions, the
content test, the reader, what of it the detector does not use, and whether
it is binary (text read into a buffer is checked as it arrives). The
command's help, its warnings, the choice of a format and the readers all go
by the records, so that a new format is one record and its reader. This
module imports nothing heavy (the command's help reads it before anything
else is loaded): a reader's module is loaded when it reads.
"""

from __future__ import annotations

import os
import re
from collections.abc import Callable
from typing import TYPE_CHECKING, Any, NamedTuple

if TYPE_CHECKING:
    from .edge_list import Bytes, EdgeList


class ReadOptions(NamedTuple):
    """What the caller asked of a read; each reader takes what applies to it."""

    header: bool | None = None  # whether an edge list's first line is a header (None: guessed)
    threads: int | None = None  # None: all the cores the process may use
    on_progress: Callable[[float], None] | None = None
    weights: bool = False  # read the edges' weights too, in the formats that have them (EdgeList.weights)
    weight_column: str | None = None  # a table's column of the weights (read in place of weights)


Reader = Callable[["Bytes", str, ReadOptions], "EdgeList"]


class InputFormat(NamedTuple):
    key: str  # what --input-format and read_edge_list(format=...) take
    name: str  # what messages, the summary and --stats show
    described: str  # how the command's help names such a file
    extensions: tuple[str, ...]  # of a file's name, also under .gz, .bz2 or .xz
    unused: str  # what of it the detector does not use, for the warning ("": nothing)
    read: Reader  # InputError for data that is not of this format
    # Whether the start of data marks it as this format, for certain.
    marks: Callable[[Any], bool] | None = None
    # Whether data that neither its content nor its name places may be of
    # this format: it is then read as one; if that fails, the error says so.
    may_be: Callable[[Any], bool] | None = None
    # Whether data that would be read as an edge list looks like this format
    # instead: it is then refused, unless a format is named.
    looks_like: Callable[[Any], bool] | None = None
    takes_header: bool = False  # the header option applies to it
    reads_weights: bool = False  # its reader gives the edges' weights when asked
    binary: bool = False  # it may hold any byte, where text holds no NUL


_HEAD_BYTES = 1 << 16  # where the signatures are looked for
_LINE_END = re.compile(rb"\r\n|\r|\n")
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
_METIS_DIGITS = 20  # the digits of a number in a METIS graph: counts, vertices and weights
_COMPRESSION_EXTENSIONS = (".gz", ".bz2", ".xz")


def _head(data: Any) -> bytes:
    return bytes(memoryview(data)[:_HEAD_BYTES])


def _text_head(data: Any) -> bytes:
    """The start of data as text: after a UTF-8 byte order mark."""
    return _head(data).removeprefix(_BYTE_ORDER_MARK)


def is_xml(data: Any) -> bool:
    return _XML.match(_text_head(data)) is not None


# The readers, each loaded with its module when it reads.


def _read_edge_list(data: Bytes, name: str, options: ReadOptions) -> EdgeList:
    from .edge_list import read_edge_list_text

    return read_edge_list_text(
        data,
        name,
        header=options.header,
        threads=options.threads,
        on_progress=options.on_progress,
        weights=options.weights,
    )


def _read_matrix_market(data: Bytes, name: str, options: ReadOptions) -> EdgeList:
    from .edge_list import parse_matrix_market

    return parse_matrix_market(data, name, weights=options.weights)


def _read_metis(data: Bytes, name: str, options: ReadOptions) -> EdgeList:
    from .edge_list import parse_metis

    return parse_metis(data, name, weights=options.weights)


def _read_adjacency_list(data: Bytes, name: str, options: ReadOptions) -> EdgeList:
    from .adjacency_list import parse_adjacency_list

    return parse_adjacency_list(data, name)


def _looks_like_adjacency_list(data: Any) -> bool:
    from .adjacency_list import looks_like_adjacency_list

    return looks_like_adjacency_list(data)


def _read_pajek(data: Bytes, name: str, options: ReadOptions) -> EdgeList:
    from .pajek import parse_pajek

    return parse_pajek(data, name, threads=options.threads, weights=options.weights)


def _read_gml(data: Bytes, name: str, options: ReadOptions) -> EdgeList:
    from .networkx_formats import parse_gml

    return parse_gml(data, name, weights=options.weights)


def _read_graphml(data: Bytes, name: str, options: ReadOptions) -> EdgeList:
    from .networkx_formats import parse_graphml

    return parse_graphml(data, name, weights=options.weights)


def _read_npy(data: Bytes, name: str, options: ReadOptions) -> EdgeList:
    from .table_formats import parse_npy

    return parse_npy(data, name)


def _read_parquet(data: Bytes, name: str, options: ReadOptions) -> EdgeList:
    from .table_formats import parse_parquet

    return parse_parquet(data, name, weight_column=options.weight_column)


# The content tests.


def _is_matrix_market(data: Any) -> bool:
    # Blanks before the banner and its case are let pass here, for the
    # reader to refuse or take as the format has it.
    return _text_head(data).lstrip().lower().startswith(b"%%matrixmarket")


def _is_pajek(data: Any) -> bool:
    return _PAJEK.match(_text_head(data)) is not None


def _is_gml(data: Any) -> bool:
    return _GML.match(_text_head(data)) is not None


def _is_graphml(data: Any) -> bool:
    return is_xml(data) and _GRAPHML.search(_text_head(data)) is not None


def _is_npy(data: Any) -> bool:
    return _head(data).startswith(b"\x93NUMPY")


def _is_parquet(data: Any) -> bool:
    return _head(data).startswith(b"PAR1")


def could_be_metis(data: Any) -> bool:
    """Whether data could be a METIS graph: a cheap test on its start, before
    it is read as one. The first line that is not a comment must read as a
    header "n m [fmt [ncon]]" with no more edges than a simple graph of n
    vertices has, no more lines may follow it than such a graph has, and the
    adjacency lists at the start must name vertices 1 .. n other than their
    own, each listing the others that list it. An edge list rarely passes
    (its first edge would have to pass for a header, and its next edges for
    lists), and a METIS graph always does."""
    view = memoryview(data)
    head = bytes(view[:_HEAD_BYTES])
    skipped = len(_BYTE_ORDER_MARK) if head.startswith(_BYTE_ORDER_MARK) else 0
    match = _METIS_HEADER.match(head, skipped)
    if match is None:
        return False
    if len(match.group(1)) > _METIS_DIGITS or len(match.group(2)) > _METIS_DIGITS:
        return False  # more than any graph read holds (and than Python converts, past 4,300 digits)
    vertices, edges = int(match.group(1)), int(match.group(2))
    if vertices == 0 or edges > vertices * (vertices - 1) // 2:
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
        if not all(field.isdigit() and len(field) <= _METIS_DIGITS for field in fields):
            return False
        neighbours = {int(field) for field in fields[weights::step]}
        if any(not 1 <= neighbour <= vertices for neighbour in neighbours) or len(lists) + 1 in neighbours:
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


# The formats, in the order in which their content tests are tried.
INPUT_FORMATS = (
    InputFormat(
        "edgelist",
        "edge list",
        "an edge list (one edge a line: two node labels, integers or text, separated by spaces, tabs or "
        "a comma; '#' and '%' start comments; a header line is recognised; further columns are ignored, "
        "but for the third, the weights, with --weights)",
        (),
        "the columns after the second (weights are not used)",
        _read_edge_list,
        takes_header=True,
        reads_weights=True,
    ),
    InputFormat(
        "matrixmarket",
        "Matrix Market",
        "a Matrix Market file",
        (".mtx", ".mm"),
        "the matrix's values (weights are not used)",
        _read_matrix_market,
        marks=_is_matrix_market,
        reads_weights=True,
    ),
    InputFormat(
        "metis",
        "METIS",
        "a METIS graph",
        (".graph", ".metis"),
        "the weights and vertex sizes (not used)",
        _read_metis,
        may_be=could_be_metis,
        reads_weights=True,
    ),
    InputFormat(
        "adjlist",
        "adjacency list",
        "an adjacency list as networkx writes it (a node, then its neighbours, on each line; read when "
        "named so or by its extension)",
        (".adjlist",),
        "",  # nothing: every field is a node
        _read_adjacency_list,
        looks_like=_looks_like_adjacency_list,
    ),
    InputFormat(
        "pajek",
        "Pajek",
        "a Pajek network",
        (".net", ".pajek"),
        "the columns after the two vertex numbers (weights are not used)",
        _read_pajek,
        marks=_is_pajek,
        reads_weights=True,
    ),
    InputFormat(
        "gml",
        "GML",
        "a GML file",
        (".gml",),
        "the edges' values, such as weights (not used)",
        _read_gml,
        marks=_is_gml,
        reads_weights=True,
    ),
    InputFormat(
        "graphml",
        "GraphML",
        "a GraphML file",
        (".graphml",),
        "the edges' values, such as weights (not used)",
        _read_graphml,
        marks=_is_graphml,
        reads_weights=True,
    ),
    InputFormat(
        "npy",
        "NumPy",
        "a NumPy .npy array of edges",
        (".npy",),
        "the array's columns after the second (weights are not used)",
        _read_npy,
        marks=_is_npy,
        binary=True,
    ),
    InputFormat(
        "parquet",
        "Parquet",
        "a Parquet table of edges",
        (".parquet", ".pq"),
        "the table's columns other than the two ends (weights are not used)",
        _read_parquet,
        marks=_is_parquet,
        binary=True,
        reads_weights=True,
    ),
)
EDGE_LIST = INPUT_FORMATS[0]
_BY_KEY = {input_format.key: input_format for input_format in INPUT_FORMATS}


def input_format(key: str) -> InputFormat:
    """The format that key names; ValueError naming the keys for any other."""
    found = _BY_KEY.get(key)
    if found is None:
        raise ValueError(f"format must be one of {', '.join(_BY_KEY)}, not {key!r}")
    return found


def format_by_content(data: Any) -> InputFormat | None:
    """The format that the start of data marks as its own, if any."""
    return _first_passing(data, lambda candidate: candidate.marks)


def format_looked_like(data: Any) -> InputFormat | None:
    """The format that data, about to be read as an edge list, looks like
    instead, if any."""
    return _first_passing(data, lambda candidate: candidate.looks_like)


def _first_passing(data: Any, test_of: Callable[[InputFormat], Callable[[Any], bool] | None]) -> InputFormat | None:
    for candidate in INPUT_FORMATS:
        test = test_of(candidate)
        if test is not None and test(data):
            return candidate
    return None


def format_by_name(path: str | None) -> InputFormat | None:
    """The format that a file's extension names (under .gz, .bz2 or .xz)."""
    if path is None:
        return None
    name = os.path.basename(path).lower()
    for compression in _COMPRESSION_EXTENSIONS:
        name = name.removesuffix(compression)
    extension = os.path.splitext(name)[1]
    for candidate in INPUT_FORMATS:
        if extension in candidate.extensions:
            return candidate
    return None


def formats_help() -> str:
    """What INPUT may be, as the command's help says it."""
    first, *others = (input_format.described for input_format in INPUT_FORMATS)
    return f"{first}, or {', '.join(others[:-1])} or {others[-1]}"


def is_binary(data: Any) -> bool:
    """Whether the start of data marks it as of a binary format, which may
    hold any byte (text holds no NUL)."""
    return any(
        candidate.binary and candidate.marks is not None and candidate.marks(data) for candidate in INPUT_FORMATS
    )


def marked_as(data: Any, key: str) -> bool:
    """Whether the start of data marks it as of the format that key names."""
    marks = input_format(key).marks
    return marks is not None and marks(data)
