"""Pajek networks (.net):

    % comments
    *Network name                (optional)
    *Vertices n
    1 "label" [x y z] [attributes ...]
    ...
    *Edges                       (or *Arcs: directed, read as undirected edges)
    1 2 [weight] [attributes ...]
    *Edgeslist                   (or *Arcslist)
    1 2 3 4                      (vertex 1 with 2, 3 and 4)

Keywords are read in any case. Vertex i is node i - 1, so the vertices keep
their order and isolated vertices are kept. They are labelled by their labels
when every vertex has one and no two share one, else by their numbers.
Edges keep the order of the file. Their weights are read when asked for
(an edge without one weighs 1, as does every edge of an *Edgeslist), and
not used otherwise. The lines of the *Edges and *Arcs sections, nearly all of
a large network, are read by the native edge list reader; with weights, line
by line.
"""

from __future__ import annotations

import re
from dataclasses import dataclass
from typing import Any

import numpy as np
import numpy.typing as npt

from .. import _native
from .edge_list import Bytes, EdgeList, native_read, read_error
from .errors import InputError, input_error
from .limits import MAX_EDGES, MAX_NODES, over_limit, thread_count

_SECTION = re.compile(
    rb"(?:\A(?:\xef\xbb\xbf)?|(?<=[\r\n]))[ \t]*\*([A-Za-z]*)([^\r\n]*)"
)  # after a byte order mark too
_LINE_END = re.compile(rb"\r\n|\r|\n")
_VERTEX = re.compile(r'[ \t]*([0-9]{1,18})(?:[ \t]+(?:"([^"]*)"|([^ \t"]+)))?')
_BLANKS = re.compile(r"[ \t]+")  # what separates fields (not every Unicode space)
_VERTEX_DIGITS = 18  # more digits than a vertex number can have
_ARCS_NOTE = "arcs (directed edges) read as undirected edges, one for each arc"


@dataclass
class _Section:
    keyword: str  # lower case
    argument: str  # the rest of the keyword's line
    line: int  # the keyword line's number
    begin: int  # the body: from the line after the keyword's
    end: int


def parse_pajek(data: Bytes, name: str, *, threads: int | None = None, weights: bool = False) -> EdgeList:
    """Reads a Pajek network, with the weights of its edges when asked;
    InputError (starting with name) when data is not one."""
    count = thread_count(threads)
    sections = _sections(data, name)
    vertex_count: int | None = None
    vertex_labels: list[str | None] = []
    parts: list[npt.NDArray[np.int32]] = []
    weight_values: list[str | int] = []
    extra_columns = directed = False
    for section in sections:
        if section.keyword == "network":
            continue
        if section.keyword == "vertices":
            if vertex_count is not None:
                raise InputError(f"{name}, line {section.line}: a second '*Vertices' line")
            vertex_count = _vertex_count(data, section, name)
            vertex_labels = _vertex_labels(data, section, vertex_count, name)
            continue
        if vertex_count is None:
            raise InputError(f"{name}, line {section.line}: the edges come before the '*Vertices n' line")
        if section.keyword in ("edges", "arcs") and weights:
            edges, extra = _edge_lines_one_by_one(data, section, vertex_count, name, weight_values)
            extra_columns = extra_columns or extra
        elif section.keyword in ("edges", "arcs"):
            edges, extra = _edge_lines(data, section, vertex_count, name, count)
            extra_columns = extra_columns or extra
        else:
            edges = _edge_lists(data, section, vertex_count, name)
            weight_values += [1] * len(edges)
        if len(edges) and section.keyword.startswith("arcs"):
            directed = True
        parts.append(edges)
    if vertex_count is None:
        raise InputError(f"{name} is not a Pajek network: it has no '*Vertices n' line")
    edges = np.concatenate(parts) if parts else np.empty((0, 2), np.int32)
    too_many = over_limit(len(edges), "edges")
    if too_many is not None:
        raise input_error(name, too_many)
    labels: Any = np.arange(1, vertex_count + 1, dtype=np.int64)
    named = [label for label in vertex_labels if label is not None]
    if len(named) == vertex_count and len(set(named)) == vertex_count and vertex_count:
        labels = _native.TextLabels(named)
    return EdgeList(
        name,
        np.ascontiguousarray(edges, dtype=np.int32),
        labels,
        has_extra_columns=extra_columns,
        input_format="pajek",
        directed=directed,
        notes=(_ARCS_NOTE,) if directed else (),
        weights=_numbers(weight_values, name) if weights else None,
    )


def _numbers(weights: list[str | int], name: str) -> npt.NDArray[np.float64]:
    """The weight fields as numbers; InputError naming the first that is none."""
    try:
        return np.array(weights, dtype=np.float64)
    except ValueError:
        first = next(value for value in weights if not _is_number(value))
        raise InputError(f"{name}: expected a number as the weight of an edge: {first!r}") from None


def _is_number(value: str | int) -> bool:
    try:
        float(value)
    except ValueError:
        return False
    return True


def _sections(data: Bytes, name: str) -> list[_Section]:
    """The sections in file order, with the line number of each keyword."""
    view = memoryview(data)
    found = list(_SECTION.finditer(data))
    if not found:
        raise InputError(f"{name} is not a Pajek network: it has no '*Vertices n' line")
    sections = []
    line = 1 + _line_ends(view[: found[0].start()])
    for position, match in enumerate(found):
        if position:
            line += _line_ends(view[found[position - 1].start() : match.start()])
        keyword = match.group(1).decode("ascii").lower()
        if keyword not in ("network", "vertices", "edges", "arcs", "edgeslist", "arcslist"):
            shown = bytes(match.group(0)).decode("utf-8", "replace").strip()
            reason = (
                "a matrix is not read: write the network with *Edges or *Arcs"
                if keyword == "matrix"
                else "expected *Vertices, *Edges, *Arcs, *Edgeslist or *Arcslist"
            )
            raise InputError(f"{name}, line {line}: {reason}: {shown!r}")
        if keyword == "network" and position:
            raise InputError(f"{name}, line {line}: a second network; only one network a file is read")
        end = found[position + 1].start() if position + 1 < len(found) else len(view)
        body = _LINE_END.search(data, match.end())
        begin = body.end() if body is not None and body.end() <= end else end
        sections.append(_Section(keyword, match.group(2).decode("utf-8", "replace").strip(), line, begin, end))
    return sections


def _line_ends(view: memoryview) -> int:
    """The line ends in view, counting CR LF once (so CR alone ends a line)."""
    count = 0
    step = 1 << 24
    for start in range(0, len(view), step):
        block = bytes(view[start : start + step + 1])  # a byte more, to see CR LF across the cut
        count += block[:step].count(b"\n") + block[:step].count(b"\r") - block.count(b"\r\n")
    return count


def _vertex_count(data: Bytes, section: _Section, name: str) -> int:
    fields = _fields(section.argument)
    if not fields or not all(field.isascii() and field.isdigit() for field in fields[:2]):
        raise InputError(f"{name}, line {section.line}: expected '*Vertices n' with the number of vertices")
    if len(fields[0]) > _VERTEX_DIGITS:
        raise input_error(
            name, f"{fields[0][:20]}... vertices is more than the detector's limit of {MAX_NODES}", line=section.line
        )
    count = int(fields[0])
    too_many = over_limit(count, "nodes")
    if too_many is not None:
        raise input_error(name, too_many)
    native_read(lambda: _native.check_declared_nodes(count, len(data), section.line, "vertices"), data, name)
    return count


def _vertex_labels(data: Bytes, section: _Section, count: int, name: str) -> list[str | None]:
    """The label of each vertex 1 .. count (None where a vertex has none)."""
    labels: list[str | None] = [None] * count
    for line_number, text in _lines(data, section, name):
        match = _VERTEX.match(text)
        if match is None or not 1 <= int(match.group(1)) <= count:
            raise InputError(
                f"{name}, line {line_number}: expected a vertex number from 1 to {count}: {text.strip()!r}"
            )
        label = match.group(2) if match.group(2) is not None else match.group(3)
        labels[int(match.group(1)) - 1] = label
    return labels


def _lines(data: Bytes, section: _Section, name: str) -> Any:
    """(line number, text) of the body's lines that are neither blank nor comments."""
    body = bytes(memoryview(data)[section.begin : section.end])
    for offset, raw in enumerate(_LINE_END.split(body)):
        stripped = raw.strip()
        if not stripped or stripped.startswith(b"%"):
            continue
        line_number = section.line + 1 + offset
        try:
            yield line_number, raw.decode("utf-8")
        except UnicodeDecodeError:
            raise InputError(f"{name}, line {line_number} is not UTF-8 text: {stripped!r}") from None


def _edge_lines(
    data: Bytes, section: _Section, vertex_count: int, name: str, threads: int
) -> tuple[npt.NDArray[np.int32], bool]:
    """The edges of an *Edges or *Arcs section, and whether they had further
    columns. The native reader takes the lines it can read as an edge list
    of vertex numbers; any other section (one that mixes tabs and spaces,
    say, or holds a line that is no edge) is read line by line, which names
    the first line that is no edge."""
    body = memoryview(data)[section.begin : section.end]
    try:
        result = _native.read_edge_list(body, header=False, threads=threads, max_nodes=MAX_NODES, max_edges=MAX_EDGES)
    except _native.ReadError as error:
        if error.kind == "no_edges":
            return np.empty((0, 2), np.int32), False
        if error.kind in ("too_large", "not_text"):
            raise read_error(error, body, name, lines_before=section.line) from None
        return _edge_lines_one_by_one(data, section, vertex_count, name)
    labels = result["labels"]
    if not isinstance(labels, np.ndarray) or ((labels < 1) | (labels > vertex_count)).any():
        return _edge_lines_one_by_one(data, section, vertex_count, name)
    vertex = (labels - 1).astype(np.int32)
    return vertex[result["edges"]], bool(result["has_extra_columns"])


def _edge_lines_one_by_one(
    data: Bytes, section: _Section, vertex_count: int, name: str, weights: list[str | int] | None = None
) -> tuple[npt.NDArray[np.int32], bool]:
    """weights, when given, gets each edge's weight field (1 where it has none)."""
    ends: list[int] = []
    extra_columns = False
    for line_number, text in _lines(data, section, name):
        fields = _fields(text)
        if len(fields) < 2 or not all(_is_vertex(end, vertex_count) for end in fields[:2]):
            raise InputError(
                f"{name}, line {line_number}: expected two vertex numbers from 1 to {vertex_count}: {text.strip()!r}"
            )
        ends += (int(fields[0]) - 1, int(fields[1]) - 1)
        extra_columns = extra_columns or len(fields) > 2
        if weights is not None:
            weights.append(fields[2] if len(fields) > 2 else 1)
    return np.array(ends, dtype=np.int32).reshape(-1, 2), extra_columns


def _fields(text: str) -> list[str]:
    stripped = text.strip(" \t")
    return _BLANKS.split(stripped) if stripped else []


def _is_vertex(field: str, vertex_count: int) -> bool:
    return field.isascii() and field.isdigit() and len(field) <= _VERTEX_DIGITS and 1 <= int(field) <= vertex_count


def _edge_lists(data: Bytes, section: _Section, vertex_count: int, name: str) -> npt.NDArray[np.int32]:
    """The edges of an *Edgeslist or *Arcslist section: each line is a vertex
    and the vertices it is joined to."""
    ends: list[int] = []
    for line_number, text in _lines(data, section, name):
        fields = _fields(text)
        if not all(_is_vertex(field, vertex_count) for field in fields):
            raise InputError(
                f"{name}, line {line_number}: expected vertex numbers from 1 to {vertex_count}: {text.strip()!r}"
            )
        first = int(fields[0]) - 1
        for other in fields[1:]:
            ends += (first, int(other) - 1)
    return np.array(ends, dtype=np.int32).reshape(-1, 2)
