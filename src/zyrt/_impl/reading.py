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
    format_looked_like,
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
    weights: bool = False,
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
    source : str, bytes, os.PathLike or file
        A path, ``"-"`` for standard input, or an open file: binary, or text
        such as `io.StringIO`.
    format : str, optional
        The format's key, in place of recognising it: ``"edgelist"``,
        ``"matrixmarket"``, ``"metis"``, ``"adjlist"`` (networkx's adjacency
        lists, otherwise recognised by the extension ``.adjlist``),
        ``"pajek"``, ``"gml"`` and
        ``"graphml"`` (these two with networkx), ``"npy"`` (NumPy edge
        arrays) or ``"parquet"`` (Parquet edge tables, with pyarrow).
    header : bool, optional
        Whether an edge list's first line is a header (None, the default:
        guessed; see the user guide).
    threads : int, optional
        How many threads read text (None, the default: all the cores the
        process may use). The result is the same on any number.
    weights : bool, optional
        Whether to read the edges' weights too, as the command's
        ``--weights`` does: an edge list's third column, Matrix Market
        values, METIS edge weights, Pajek's weights, or the ``weight``
        attribute of GML and GraphML (an edge without one weighs 1). They are
        in ``EdgeList.weights``, as read; ``detect(graph, weight=True)``
        checks them and counts each edge as that many parallel edges. False
        by default.

    Returns
    -------
    EdgeList
        The edges, the labels and what the reader found (format, header,
        compression, notes).

    Raises
    ------
    InputError
        Input that cannot be read as a graph: the message names the input and
        the line, and shows the text in question. With ``weights``, also a
        format whose weights are not read (NumPy, adjacency lists; Parquet's
        are read by the command's ``--weight-column``) and a weight that is
        missing or not a number.
    NotEnoughMemory
        Input larger than the process can hold (a `MemoryError`).
    ValueError
        An unknown ``format``, or ``threads`` below 1.
    TypeError
        Arguments of the wrong kind, such as a file descriptor for
        ``source`` or a string for ``header``.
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
    >>> weighted = zyrt.read_edge_list(io.BytesIO(b"a b 3\\nb c 1\\n"), weights=True)
    >>> weighted.weights
    array([3., 1.])
    >>> zyrt.detect(weighted, weight=True).modularity == zyrt.detect([("a", "b")] * 3 + [("b", "c")]).modularity
    True
    >>> zyrt.read_edge_list(io.BytesIO(b"1 2\\n"), format="metis")
    Traceback (most recent call last):
        ...
    zyrt.InputError: the input: the header says 2 edges, but the adjacency lists hold 0
    """
    _check_arguments(format, header, weights)
    with loaded(source) as content:
        edge_list = parse_graph(
            content.data,
            content.name,
            format=format,
            path=content.path,
            header=header,
            threads=threads,
            weights=weights,
        )
    return dataclasses.replace(edge_list, compression=content.compression)


def _check_arguments(format: object, header: object, weights: object) -> None:
    if format is not None and not isinstance(format, str):
        raise TypeError(f"format must be the name of a format or None, not {format!r}")
    if header is not None and not isinstance(header, bool):
        raise TypeError(f"header must be True, False or None, not {header!r}")
    if not isinstance(weights, bool):
        raise TypeError(f"weights must be True or False, not {weights!r}")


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
    weights: bool = False,
    weight_column: str | None = None,
) -> EdgeList:
    """Reads the graph in data (the content of the file at path, if any),
    in the format given, or else the one found (see .formats); with
    weights (or a weight_column), the edges' weights too, or InputError for
    a format whose weights are not read."""
    # A weight column is a table's alone: the other formats are read without
    # weights then, for the column to be refused once the format is known.
    options = ReadOptions(header, threads, on_progress, weights and weight_column is None, weight_column)
    edge_list = _parse(data, name, format, path, options)
    if options.weight_column is not None and edge_list.input_format != "parquet":
        raise InputError(
            f"{name} is {_article(edge_list.format)} {edge_list.format} file: --weight-column names a Parquet column"
        )
    if (weights or weight_column is not None) and edge_list.weights is None:
        raise InputError(_weights_not_read(edge_list, options))
    return edge_list


def _weights_not_read(edge_list: EdgeList, options: ReadOptions) -> str:
    """Why the weights asked for were not read: a Parquet table's column is
    not named, or the format's weights are not read."""
    name, file_format = edge_list.name, edge_list.format
    if edge_list.input_format == "parquet" and options.weight_column is None:
        return f"{name} is a Parquet table: name its column of weights with --weight-column NAME"
    *others, last = (chosen.name for chosen in INPUT_FORMATS if chosen.reads_weights)
    readers = f"{', '.join(others)} and {last}"
    return (
        f"{name} is {_article(file_format)} {file_format} file, whose weights are not read: --weights reads "
        f"those of {readers} files (convert it to one of them, or leave out --weights)"
    )


def _parse(data: Bytes, name: str, format: str | None, path: str | None, options: ReadOptions) -> EdgeList:
    if format is not None:
        return _read(input_format(format), data, name, options)
    chosen = format_by_content(data)
    if chosen is not None:
        return _read(chosen, data, name, options)
    by_name = format_by_name(path)
    if is_xml(data) and by_name is not input_format("graphml"):
        raise InputError(f"{name} is XML but not GraphML, the one XML graph format read")
    if by_name is not None:
        _check_header(by_name, name, options)
        try:
            return by_name.read(data, name, options)
        except InputError as error:
            raise InputError(f"{error} (read as {by_name.name}, as the file's name says)") from None
    for guessed in INPUT_FORMATS:
        if guessed.may_be is not None and guessed.may_be(data):
            try:
                return guessed.read(data, name, options)
            except InputError as error:
                raise InputError(
                    f"{error} (read as {guessed.name}, as its content looks; to read it as "
                    f"{_article(EDGE_LIST.name)} {EDGE_LIST.name}, name its format, {EDGE_LIST.key})"
                ) from None
    try:
        edge_list = _read(EDGE_LIST, data, name, options)
    except InputError as error:
        lookalike = format_looked_like(data)
        if lookalike is None:
            raise
        raise InputError(f"{error}; {name} {_looks_like(lookalike)}") from None
    if edge_list.has_extra_columns:
        lookalike = format_looked_like(data)
        if lookalike is not None:
            raise InputError(f"{name} {_looks_like(lookalike)}, not like {EDGE_LIST.name} with further columns")
    return edge_list


def _looks_like(lookalike: InputFormat) -> str:
    return (
        f"looks like {_article(lookalike.name)} {lookalike.name}: name its format, {lookalike.key} "
        f"(or {EDGE_LIST.key} to read the first two labels of each line as an edge)"
    )


def _article(noun: str) -> str:
    return "an" if noun[0] in "aeiou" else "a"


def _read(chosen: InputFormat, data: Bytes, name: str, options: ReadOptions) -> EdgeList:
    _check_header(chosen, name, options)
    return chosen.read(data, name, options)


def _check_header(chosen: InputFormat, name: str, options: ReadOptions) -> None:
    if options.header is not None and not chosen.takes_header:
        raise InputError(f"{name} is a {chosen.name} file: a header line is a matter of edge lists")
