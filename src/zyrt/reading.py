"""Reading a graph file in any of the formats zyrt reads, found from its
content and its name (see .formats), into an EdgeList."""

from __future__ import annotations

import dataclasses
from collections.abc import Callable

from .edge_list import Bytes, EdgeList
from .errors import InputError
from .formats import (
    EDGE_LIST,
    INPUT_FORMATS,
    InputFormat,
    ReadOptions,
    format_by_content,
    format_by_name,
    input_format,
    is_xml,
)
from .input_source import Source, loaded


def read_edge_list(
    source: Source,
    *,
    format: str | None = None,
    header: bool | None = None,
    threads: int | None = None,
) -> EdgeList:
    """Reads a graph file, in any format that the zyrt command reads, into
    an `EdgeList`.

    Its ``edges`` (an (m, 2) int32 array of node ids) and ``labels``
    (``labels[id]``) are what `detect` works on, without a Python object per
    edge. Plain files are mapped into memory, not copied; gzip, bzip2 and xz
    compression are recognised by their content. The format is recognised by
    the file's content where the format marks it, else by its name, else it
    is an edge list.

    Parameters
    ----------
    source : str, os.PathLike or binary file
        A path, ``"-"`` for standard input, or a file opened for reading
        bytes.
    format : str, optional
        The format's key, in place of recognising it: ``"edgelist"``,
        ``"matrixmarket"``, ``"metis"``, ``"pajek"``, ``"gml"`` and
        ``"graphml"`` (these two with networkx), ``"npy"`` (NumPy edge
        arrays) or ``"parquet"`` (Parquet edge tables, with pyarrow).
    header : bool, optional
        Whether an edge list's first line is a header (None, the default:
        guessed; see the user guide).
    threads : int, optional
        How many threads read text (None, the default: all the cores the
        process may use). The result is the same on any number.

    Returns
    -------
    EdgeList
        The edges, the labels and what the reader found (format, header,
        compression, notes).

    Raises
    ------
    InputError
        Input that cannot be read as a graph: the message names the input and
        the line, and shows the text in question.
    ValueError
        An unknown ``format``, or ``threads`` below 1.
    OSError
        A file that cannot be opened or read.

    Examples
    --------
    >>> import io
    >>> graph = zyrt.read_edge_list(io.BytesIO(b"# a comment\\n1 2\\n2 3\\n3 1\\n"))
    >>> graph.format, graph.node_count, graph.edges.tolist()
    ('edge list', 3, [[0, 1], [1, 2], [2, 0]])
    >>> zyrt.detect(graph).membership
    {3: 0, 2: 0, 1: 0}
    >>> zyrt.read_edge_list(io.BytesIO(b"1 2\\n"), format="metis")
    Traceback (most recent call last):
        ...
    zyrt.errors.InputError: the input: the header says 2 edges, but the adjacency lists hold 0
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
    in the format given, or else the one found (see .formats)."""
    options = ReadOptions(header, threads, on_progress)
    if format is not None:
        return _read(input_format(format), data, name, options)
    chosen = format_by_content(data)
    if chosen is not None:
        return _read(chosen, data, name, options)
    if is_xml(data):
        raise InputError(f"{name} is XML but not GraphML, the one XML graph format read")
    chosen = format_by_name(path)
    if chosen is not None:
        _check_header(chosen, name, options)
        try:
            return chosen.read(data, name, options)
        except InputError as error:
            raise InputError(f"{error} (read as {chosen.name}, as the file's name says)") from None
    for guessed in INPUT_FORMATS:
        if guessed.may_be is not None and guessed.may_be(data):
            try:
                return guessed.read(data, name, options)
            except InputError:
                pass  # not of that format after all: an edge list whose first lines look like it
    return _read(EDGE_LIST, data, name, options)


def _read(chosen: InputFormat, data: Bytes, name: str, options: ReadOptions) -> EdgeList:
    _check_header(chosen, name, options)
    return chosen.read(data, name, options)


def _check_header(chosen: InputFormat, name: str, options: ReadOptions) -> None:
    if options.header is not None and not chosen.takes_header:
        raise InputError(f"{name} is a {chosen.name} file: a header line is a matter of edge lists")
