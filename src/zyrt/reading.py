"""Reading a graph file in any of the formats zyrt reads, found from its
content and its name (see .formats), into an EdgeList."""

from __future__ import annotations

import dataclasses
from collections.abc import Callable

from .edge_list import Bytes, EdgeList, parse_edge_list, parse_matrix_market, parse_metis
from .errors import InputError
from .formats import FORMATS, could_be_metis, format_by_content, format_by_name
from .input_source import Source, loaded


def read_edge_list(
    source: Source,
    *,
    format: str | None = None,
    header: bool | None = None,
    threads: int | None = None,
) -> EdgeList:
    """Reads the graph at a path or in a binary file into an EdgeList, whose
    edges (an (m, 2) int32 array of node ids) and labels (labels[id]) are
    what zyrt.detect works on.

    Plain files are mapped into memory; gzip, bzip2 and xz compression are
    recognised by their content. The format is recognised too: an edge list
    (the default), Matrix Market, METIS, Pajek, GML and GraphML (with
    networkx), NumPy .npy edge arrays and Parquet edge tables (with pyarrow);
    format names it instead ("edgelist", "matrixmarket", "metis", "pajek",
    "gml", "graphml", "npy", "parquet"). header says whether an edge list's
    first line is a header (None: guessed). Text is read on threads threads
    (None: all the cores the process may use), with the same result on any
    number. InputError for input that cannot be read as a graph.
    """
    with loaded(source) as content:
        edge_list = parse_graph(
            content.data, content.name, format=format, path=content.path, header=header, threads=threads
        )
    return dataclasses.replace(edge_list, compression=content.compression)


def read_matrix_market(source: Source) -> EdgeList:
    """read_edge_list for a Matrix Market file."""
    return read_edge_list(source, format="matrixmarket")


def read_metis(source: Source) -> EdgeList:
    """read_edge_list for a METIS graph."""
    return read_edge_list(source, format="metis")


def parse_graph(
    data: Bytes,
    name: str,
    *,
    format: str | None = None,
    path: str | None = None,
    header: bool | None = None,
    threads: int | None = None,
    on_progress: Callable[[float], None] | None = None,
) -> EdgeList:
    """Reads the graph in data (the content of the file at path, if any),
    in the format given, or else the one found."""
    if format is not None and format not in FORMATS:
        raise ValueError(f"format must be one of {', '.join(FORMATS)}, not {format!r}")
    by_content = format_by_content(data)
    chosen = format or by_content or format_by_name(path)
    if chosen == "xml":
        raise InputError(f"{name} is XML but not GraphML, the one XML graph format read")
    if chosen is None:
        if could_be_metis(data):
            try:
                return parse_metis(data, name)
            except InputError:
                pass  # not a METIS graph after all: an edge list whose first line looks like a header
        chosen = "edgelist"
    if chosen == "edgelist":
        return parse_edge_list(data, name, header=header, threads=threads, on_progress=on_progress)
    if header is not None:
        raise InputError(f"{name} is a {FORMATS[chosen]} file: a header line is a matter of edge lists")
    try:
        return _READERS[chosen](data, name, threads)
    except InputError as error:
        if format is None and by_content is None:  # the name alone said which
            raise InputError(f"{error} (read as {FORMATS[chosen]}, as the file's name says)") from None
        raise


def _matrix_market(data: Bytes, name: str, threads: int | None) -> EdgeList:
    return parse_matrix_market(data, name)


def _metis(data: Bytes, name: str, threads: int | None) -> EdgeList:
    return parse_metis(data, name)


def _pajek(data: Bytes, name: str, threads: int | None) -> EdgeList:
    from .pajek import parse_pajek

    return parse_pajek(data, name, threads=threads)


def _gml(data: Bytes, name: str, threads: int | None) -> EdgeList:
    from .networkx_formats import parse_gml

    return parse_gml(data, name)


def _graphml(data: Bytes, name: str, threads: int | None) -> EdgeList:
    from .networkx_formats import parse_graphml

    return parse_graphml(data, name)


def _npy(data: Bytes, name: str, threads: int | None) -> EdgeList:
    from .table_formats import parse_npy

    return parse_npy(data, name)


def _parquet(data: Bytes, name: str, threads: int | None) -> EdgeList:
    from .table_formats import parse_parquet

    return parse_parquet(data, name)


_READERS: dict[str, Callable[[Bytes, str, int | None], EdgeList]] = {
    "matrixmarket": _matrix_market,
    "metis": _metis,
    "pajek": _pajek,
    "gml": _gml,
    "graphml": _graphml,
    "npy": _npy,
    "parquet": _parquet,
}
