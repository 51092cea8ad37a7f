"""Reading the text formats read natively: edge lists, Matrix Market
matrices and METIS graphs; and the EdgeList that every reader gives.

The reading itself is native (zyrt._native); this module words the errors and
wraps the result. (Files and formats are found by .reading.)

An edge list has one edge a line, given by its two node labels:

- Lines end with LF, CR or CR LF. Blank lines, and lines whose first
  non-blank character is '#' or '%' (comments, which may hold any bytes), are
  skipped. Every other line must be UTF-8.
- Fields are separated by blanks (spaces or tabs); by tabs alone when the
  first data line has a tab, so that a space belongs to the label ("Jon
  Snow<TAB>Arya Stark"); or by commas when the first data line has one, with
  quoted CSV fields ("Smith, J"). Blanks around a field are not part of it.
  Columns after the second (weights and the like) are ignored and reported,
  unless the weights are read: each line's third field is then its edge's
  weight, a number as Python's float() reads it (no underscores).
- A header: the first line counts as one when it holds no number and either
  its first two fields name the ends ("source target", "from,to", "src dst",
  "node1 node2") or the next line holds a number. When neither line holds a
  number, the first line is read as an edge and reported as a possible header.
  header=True or False overrides the guess.
- Labels are integers when every label is an integer that fits in 64 bits
  ("007" and "7" are then the same node); otherwise all labels are text.
  Nodes get dense ids in order of first appearance: u1, v1, u2, v2, ...
- Input holding a NUL byte is not text (UTF-16 is refused, as such or by its
  byte order mark); a UTF-8 byte order mark is skipped.

Reading on several threads gives exactly what one thread gives.
"""

from __future__ import annotations

import contextlib
import mmap
from collections.abc import Callable
from dataclasses import dataclass
from functools import cached_property
from typing import Any, TypeVar

import numpy as np
import numpy.typing as npt

from .. import _native
from . import public
from .errors import InputError, input_error
from .formats import input_format, marked_as
from .labels import IndexedEdges
from .limits import INT64_MAX, INT64_MIN, MAX_EDGES, MAX_NODES, thread_count

_SHOWN_CHARACTERS = 80

# What the readers take: any readable buffer of bytes.
Bytes = bytes | bytearray | memoryview | mmap.mmap
_Result = TypeVar("_Result")


@public
@dataclass(frozen=True, eq=False)
class EdgeList:
    """A graph read from a file: its edges as pairs of dense node ids, and the
    label of every id.

    `read_edge_list` makes it, and `detect` takes it as it is, without a
    Python object per edge. Frozen: its fields cannot be set.

    Attributes
    ----------
    name : str
        The input as messages name it: the path quoted (``"'friends.csv'"``),
        or ``"standard input"``.
    edges : numpy.ndarray of int32, shape (m, 2)
        One row per edge, in the file's order: the ids of its two ends, each
        in ``0 .. node_count - 1``.
    label_table : numpy.ndarray of int64, or zyrt._native.TextLabels
        The labels as the reader made them: an int64 array for integer
        labels, else a native table of text labels (which the command's row
        writer takes as it is). `labels` gives them as Python sees them.
    header : str or None
        The first line, when it was skipped as a header.
    has_extra_columns : bool
        Whether the file holds values beside the endpoints (weights, further
        columns, matrix values), which are not used.
    possible_header : str or None
        The first line, when it was read as an edge although it may be a
        header (neither it nor the next line holds a number).
    input_format : str
        The key of the file's format, as ``read_edge_list(format=...)`` and
        the command's ``--input-format`` take it: ``"edgelist"``,
        ``"matrixmarket"``, ``"metis"``, ``"pajek"``, ``"gml"``,
        ``"graphml"``, ``"npy"`` or ``"parquet"``.
    asymmetric : bool
        A Matrix Market matrix whose pattern is not symmetric, each entry read
        as an edge.
    directed : bool
        Whether arcs (directed edges) were read, each as an undirected edge.
    compression : str or None
        ``"gzip"``, ``"bzip2"`` or ``"xz"`` for a compressed file.
    notes : tuple of str
        How the input was read, where that is worth saying (the command's
        summary shows them).
    weights : numpy.ndarray, list or None
        The weight of each edge as read, not yet checked, when
        ``read_edge_list(..., weights=True)`` or the command's ``--weights``
        asked for them (`detect` with ``weight=True`` and the command then
        repeat each edge as often as its weight says); None otherwise.

    Examples
    --------
    >>> import io
    >>> graph = zyrt.read_edge_list(io.BytesIO(b"source,target,weight\\nalice,bob,3\\nbob,carol,1\\n"))
    >>> graph.name, graph.format, graph.input_format, graph.compression
    ('the input', 'edge list', 'edgelist', None)
    >>> graph.edges
    array([[0, 1],
           [1, 2]], dtype=int32)
    >>> graph.labels, graph.node_count
    (['alice', 'bob', 'carol'], 3)
    >>> graph.header, graph.possible_header, graph.has_extra_columns
    ('source,target,weight', None, True)
    >>> graph.asymmetric, graph.directed, graph.notes
    (False, False, ())
    >>> pajek = zyrt.read_edge_list(io.BytesIO(b"*Vertices 2\\n*Arcs\\n1 2\\n"))
    >>> pajek.format, pajek.directed, pajek.labels
    ('Pajek', True, array([1, 2]))
    """

    name: str
    edges: npt.NDArray[np.int32]  # shape (m, 2)
    label_table: Any  # npt.NDArray[np.int64], or zyrt._native.TextLabels
    header: str | None = None  # the first line, skipped as a header
    has_extra_columns: bool = False  # further columns, or weights: not used
    possible_header: str | None = None  # the first line, read as an edge but perhaps a header
    input_format: str = "edgelist"  # the key of its format (see .formats): "edgelist", "matrixmarket", ...
    asymmetric: bool = False  # a matrix whose pattern is not symmetric: each entry read as an edge
    directed: bool = False  # arcs (directed edges), each read as an undirected edge
    compression: str | None = None  # "gzip", "bzip2" or "xz"
    notes: tuple[str, ...] = ()  # how the input was read, where that is worth saying
    # The weight of each edge as read, unchecked, when the weights were asked for (else None).
    weights: npt.NDArray[Any] | list[Any] | None = None

    @property
    def node_count(self) -> int:
        """The number of nodes, isolated ones included where the format has
        them.

        Returns
        -------
        int
            ``len(labels)``; every id of `edges` is below it.

        Examples
        --------
        >>> import io
        >>> zyrt.read_edge_list(io.BytesIO(b"*Vertices 3\\n*Edges\\n1 2\\n")).node_count
        3
        """
        return len(self.label_table)

    @property
    def format(self) -> str:
        """The name of the file's format as messages show it.

        Returns
        -------
        str
            ``"edge list"``, ``"Matrix Market"``, ``"METIS"``, ``"Pajek"``,
            ``"GML"``, ``"GraphML"``, ``"NumPy"`` or ``"Parquet"``.

        Examples
        --------
        >>> import io
        >>> zyrt.read_edge_list(io.BytesIO(b"%%MatrixMarket matrix coordinate pattern general\\n2 2 1\\n1 2\\n")).format
        'Matrix Market'
        """
        return input_format(self.input_format).name

    @cached_property
    def labels(self) -> npt.NDArray[np.int64] | list[str]:
        """``labels[id]`` is the label of node ``id``.

        Labels are integers when every label in the file is an integer that
        fits in 64 bits, and text otherwise.

        Returns
        -------
        numpy.ndarray of int64, or list of str
            Made on first use.

        Examples
        --------
        >>> import io
        >>> zyrt.read_edge_list(io.BytesIO(b"3 007\\n7 10\\n")).labels
        array([ 3,  7, 10])
        >>> zyrt.read_edge_list(io.BytesIO(b"10 x\\n")).labels
        ['10', 'x']
        """
        table = self.label_table
        if isinstance(table, np.ndarray):
            return table
        labels: list[str] = table.tolist()
        return labels

    @cached_property
    def indexed(self) -> IndexedEdges:
        """The edges and labels as `detect` takes them (the package's own
        form: use `edges` and `labels`).

        Returns
        -------
        IndexedEdges
            The same arrays, not copied.

        Examples
        --------
        >>> import io
        >>> zyrt.read_edge_list(io.BytesIO(b"a b\\n")).indexed.node_count
        2
        """
        return IndexedEdges(self.edges, self.labels)


def parse_edge_list(data: Bytes, name: str, *, header: bool | None = None, threads: int | None = None) -> EdgeList:
    """Reads the edge list in data, raising InputError (whose message starts
    with name) for unusable input. A Matrix Market file, recognised by its
    first line, is read as one.

    header: True or False says whether the first line that is not a comment is
    a header; None decides as the module describes. threads: how many threads
    read (None: all cores).
    """
    if marked_as(data, "matrixmarket"):
        return parse_matrix_market(data, name)
    return read_edge_list_text(data, name, header=header, threads=threads)


def read_edge_list_text(
    data: Bytes,
    name: str,
    *,
    header: bool | None = None,
    threads: int | None = None,
    on_progress: Callable[[float], None] | None = None,
    weights: bool = False,
) -> EdgeList:
    """parse_edge_list for data known to be an edge list; on_progress hears
    when it is read; weights: with each line's third field as its edge's
    weight."""
    count = thread_count(threads)
    result = native_read(
        lambda: _native.read_edge_list(
            data, header=header, weights=weights, threads=count, max_nodes=MAX_NODES, max_edges=MAX_EDGES
        ),
        data,
        name,
    )
    edge_list = _edge_list(result, data, name, "edgelist")
    if on_progress is not None:
        on_progress(1.0)
    return edge_list


def parse_matrix_market(data: Bytes, name: str, *, weights: bool = False) -> EdgeList:
    """Reads a Matrix Market coordinate matrix (pattern, integer or real;
    general or symmetric) as the adjacency matrix of a graph whose node i is
    row and column i, labelled i. Values are not used (has_extra_columns says
    there were some) unless weights asks for them (a pattern matrix's entries
    then weigh 1); a general matrix whose pattern is not symmetric gives an
    edge for every entry and sets asymmetric."""
    result = native_read(
        lambda: _native.read_matrix_market(data, weights=weights, max_nodes=MAX_NODES, max_edges=MAX_EDGES), data, name
    )
    return _edge_list(result, data, name, "matrixmarket", weights=weights)


def parse_metis(data: Bytes, name: str, *, weights: bool = False) -> EdgeList:
    """Reads a METIS graph: vertex v, labelled v, is the v-th line after the
    header "n m [fmt [ncon]]"; each edge is read once, from its smaller end.
    Weights are not used (has_extra_columns says there were some) unless
    weights asks for the edges' (which then weigh 1 where the lists give
    none); vertex weights and sizes never are."""
    result = native_read(
        lambda: _native.read_metis(data, weights=weights, max_nodes=MAX_NODES, max_edges=MAX_EDGES), data, name
    )
    return _edge_list(result, data, name, "metis", weights=weights)


def label_table(nodes: npt.NDArray[Any] | list[Any], name: str) -> Any:
    """The label table of nodes read from the input called name: integers
    as an int64 array, any others as text. Two nodes whose labels read the
    same as text (1 and "1", say) would be written as one: InputError."""
    if isinstance(nodes, np.ndarray) and nodes.dtype.kind in "iu":
        return nodes
    if all(type(node) is int and INT64_MIN <= node <= INT64_MAX for node in nodes):
        return np.array(nodes, dtype=np.int64)
    texts = [node if isinstance(node, str) else str(node) for node in nodes]
    if len(set(texts)) < len(texts):
        first: dict[str, Any] = {}
        for node, text in zip(nodes, texts, strict=True):
            if text in first:
                raise input_error(
                    name,
                    f"two different nodes, {first[text]!r} and {node!r}, would both be written as {text!r}: "
                    "give the nodes labels of one type",
                )
            first[text] = node
    return _native.TextLabels(texts)


def first_label_unfit_for_tsv(labels: Any) -> int | None:
    """The id of the first label that holds a tab or a line end, which a TSV
    row cannot hold (labels: an EdgeList's label_table, or a list of str)."""
    if isinstance(labels, np.ndarray):
        return None
    if isinstance(labels, _native.TextLabels):
        found: int | None = labels.first_unfit_for_tsv()
        return found
    for position, label in enumerate(labels):
        if "\t" in label or "\n" in label or "\r" in label:
            return position
    return None


def native_read(read: Callable[[], _Result], data: Any, name: str) -> _Result:
    """What a native reader (or check) of data returns; its ReadError becomes
    an InputError whose message starts with name and shows the line it is
    about."""
    try:
        return read()
    except _native.ReadError as error:
        raise read_error(error, data, name) from None


def read_error(error: _native.ReadError, data: Any, name: str, lines_before: int = 0) -> InputError:
    """The InputError for a native reader's failure on data (the input called
    name, or the part of it that follows its first lines_before lines)."""
    line = None if error.line is None else lines_before + error.line
    shown = None if error.shown is None else _shown(bytes(memoryview(data)[slice(*error.span)]), error.shown)
    return input_error(name, error.text, line=line, predicate=error.predicate, shown=shown)


def _edge_list(result: dict[str, Any], data: Any, name: str, format_key: str, *, weights: bool = False) -> EdgeList:
    """The EdgeList of a native reader's result; weights: with the weights
    it read, or 1 for every edge of an input that has none."""

    def line_at(span: tuple[int, int] | None) -> str | None:
        if span is None:
            return None
        return bytes(memoryview(data)[span[0] : span[1]]).decode("utf-8").strip()

    edge_count = len(result["edges"])
    return EdgeList(
        name,
        result["edges"],
        result["labels"],
        header=line_at(result["header"]),
        has_extra_columns=result["has_extra_columns"],
        possible_header=line_at(result["possible_header"]),
        input_format=format_key,
        asymmetric=result["asymmetric"],
        weights=result["weights"] if result["weights"] is not None or not weights else np.ones(edge_count, np.int64),
    )


def _shown(line: bytes, shown: str) -> str:
    """The line as messages show it: stripped, quoted, and shortened."""
    text: str | bytes = line
    if shown == "text":
        with contextlib.suppress(UnicodeDecodeError):  # then shown as bytes, as a line that is not text would be
            text = line.decode("utf-8")
    text = text.strip()
    if len(text) > _SHOWN_CHARACTERS:
        return repr(text[:_SHOWN_CHARACTERS]) + "..."
    return repr(text)
