"""Reading graph files: edge lists, Matrix Market matrices and METIS graphs.

The reading itself is native (zyrt._native); this module finds the bytes,
words the errors and wraps the result.

An edge list has one edge a line, given by its two node labels:

- Lines end with LF, CR or CR LF. Blank lines, and lines whose first
  non-blank character is '#' or '%' (comments, which may hold any bytes), are
  skipped. Every other line must be UTF-8.
- Fields are separated by blanks (spaces or tabs); by tabs alone when the
  first data line has a tab, so that a space belongs to the label ("Jon
  Snow<TAB>Arya Stark"); or by commas when the first data line has one, with
  quoted CSV fields ("Smith, J"). Blanks around a field are not part of it.
  Columns after the second (weights and the like) are ignored and reported.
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

import bz2
import gzip
import io
import lzma
import mmap
import os
import stat
import zlib
from collections.abc import Callable, Iterator
from contextlib import contextmanager
from dataclasses import dataclass
from functools import cached_property
from typing import IO, Any, Union

import numpy as np
import numpy.typing as npt

from . import _native
from .errors import InputError
from .labels import IndexedEdges

_SHOWN_CHARACTERS = 80
_MAX_THREADS = 256  # the reader uses no more
_READ_BYTES = 16 << 20

# A path, or a binary file open for reading.
Source = Union[str, "os.PathLike[str]", IO[bytes]]

_Opener = Callable[[IO[bytes]], io.BufferedIOBase]


def _gzip(file: IO[bytes]) -> io.BufferedIOBase:
    return gzip.GzipFile(fileobj=file, mode="rb")


def _bzip2(file: IO[bytes]) -> io.BufferedIOBase:
    return bz2.BZ2File(file, mode="rb")


def _xz(file: IO[bytes]) -> io.BufferedIOBase:
    return lzma.LZMAFile(file, mode="rb")


# Compressed input is recognised by its first bytes.
_DECOMPRESSORS: list[tuple[bytes, _Opener]] = [(b"\x1f\x8b", _gzip), (b"BZh", _bzip2), (b"\xfd7zXZ\x00", _xz)]
_COMPRESSION_NAMES: dict[_Opener, str] = {_gzip: "gzip", _bzip2: "bzip2", _xz: "xz"}
_MAGIC_BYTES = max(len(magic) for magic, _ in _DECOMPRESSORS)


@dataclass(frozen=True, eq=False)
class EdgeList:
    """A graph read from a file: its edges as pairs of dense node ids, and the
    label of every id.

    label_table holds the labels as the reader made them: an int64 array, or
    a native table of text labels (which the row writer takes as it is);
    labels gives them as an array or a list of str, made on first use.
    """

    name: str
    edges: npt.NDArray[np.int32]  # shape (m, 2)
    label_table: Any  # npt.NDArray[np.int64], or zyrt._native.TextLabels
    header: str | None = None  # the first line, skipped as a header
    has_extra_columns: bool = False  # further columns, or weights: not used
    possible_header: str | None = None  # the first line, read as an edge but perhaps a header
    format: str = "edge list"  # or "Matrix Market", "METIS"
    asymmetric: bool = False  # a matrix whose pattern is not symmetric: each entry read as an edge

    @property
    def node_count(self) -> int:
        return len(self.label_table)

    @cached_property
    def labels(self) -> npt.NDArray[np.int64] | list[str]:
        table = self.label_table
        if isinstance(table, np.ndarray):
            return table
        labels: list[str] = table.tolist()
        return labels

    @cached_property
    def indexed(self) -> IndexedEdges:
        return IndexedEdges(self.edges, self.labels)


def default_threads() -> int:
    """All the cores this process may run on."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def parse_edge_list(
    data: bytes | bytearray | memoryview | mmap.mmap,
    name: str,
    *,
    header: bool | None = None,
    threads: int | None = None,
    on_progress: Callable[[float], None] | None = None,
) -> EdgeList:
    """Reads the edge list in data, raising InputError (whose message starts
    with name) for unusable input. A Matrix Market file, recognised by its
    first line, is read as one.

    header: True or False says whether the first line that is not a comment is
    a header; None decides as the module describes. threads: how many threads
    read (None: all cores).
    """
    if _native.is_matrix_market(data):
        edge_list = parse_matrix_market(data, name)
    else:
        result = _native_read(
            lambda: _native.read_edge_list(data, header=header, threads=_thread_count(threads)), data, name
        )
        edge_list = _edge_list(result, data, name, "edge list")
    if on_progress is not None:
        on_progress(1.0)
    return edge_list


def parse_matrix_market(data: bytes | bytearray | memoryview | mmap.mmap, name: str) -> EdgeList:
    """Reads a Matrix Market coordinate matrix (pattern, integer or real;
    general or symmetric) as the adjacency matrix of a graph whose node i is
    row and column i, labelled i. Values are not used (has_extra_columns says
    there were some); a general matrix whose pattern is not symmetric gives an
    edge for every entry and sets asymmetric."""
    return _edge_list(_native_read(lambda: _native.read_matrix_market(data), data, name), data, name, "Matrix Market")


def parse_metis(data: bytes | bytearray | memoryview | mmap.mmap, name: str) -> EdgeList:
    """Reads a METIS graph: vertex v, labelled v, is the v-th line after the
    header "n m [fmt [ncon]]"; each edge is read once, from its smaller end.
    Weights are not used (has_extra_columns says there were some)."""
    return _edge_list(_native_read(lambda: _native.read_metis(data), data, name), data, name, "METIS")


def read_edge_list(source: Source, *, header: bool | None = None, threads: int | None = None) -> EdgeList:
    """Reads the edge list (or Matrix Market file) at a path or in a binary
    file; gzip, bzip2 and xz compression are recognised by their content.

    The result's edges (an (m, 2) int32 array of node ids) and labels (labels[id])
    are what zyrt.detect works on. InputError for unusable input.
    """
    with _loaded(source) as (data, name):
        return parse_edge_list(data, name, header=header, threads=threads)


def read_matrix_market(source: Source) -> EdgeList:
    """parse_matrix_market for the file at a path or in a binary file."""
    with _loaded(source) as (data, name):
        return parse_matrix_market(data, name)


def read_metis(source: Source) -> EdgeList:
    """parse_metis for the file at a path or in a binary file."""
    with _loaded(source) as (data, name):
        return parse_metis(data, name)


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


def _thread_count(threads: int | None) -> int:
    if threads is None:
        return default_threads()
    if isinstance(threads, bool) or not isinstance(threads, int) or threads < 1:
        raise ValueError(f"threads must be a whole number from 1 on, not {threads!r}")
    return min(threads, _MAX_THREADS)


def _native_read(read: Callable[[], Any], data: Any, name: str) -> dict[str, Any]:
    try:
        result: dict[str, Any] = read()
    except _native.ReadError as error:
        message, shown, begin, end = error.args
        line = bytes(memoryview(data)[begin:end])
        raise InputError(name + message + ("" if shown is None else ": " + _shown(line, shown))) from None
    return result


def _edge_list(result: dict[str, Any], data: Any, name: str, file_format: str) -> EdgeList:
    def line_at(span: tuple[int, int] | None) -> str | None:
        if span is None:
            return None
        return bytes(memoryview(data)[span[0] : span[1]]).decode("utf-8").strip()

    return EdgeList(
        name,
        result["edges"],
        result["labels"],
        header=line_at(result["header"]),
        has_extra_columns=result["has_extra_columns"],
        possible_header=line_at(result["possible_header"]),
        format=file_format,
        asymmetric=result["asymmetric"],
    )


def _shown(line: bytes, shown: str) -> str:
    """The line as messages show it: stripped, quoted, and shortened."""
    text: str | bytes = line
    if shown == "text":
        try:
            text = line.decode("utf-8")
        except UnicodeDecodeError:
            pass  # shown as bytes, as a line that is not text would be
    text = text.strip()
    if len(text) > _SHOWN_CHARACTERS:
        return repr(text[:_SHOWN_CHARACTERS]) + "..."
    return repr(text)


@contextmanager
def _loaded(source: Source) -> Iterator[tuple[Any, str]]:
    """The bytes of a file (mapped into memory when it is a regular,
    uncompressed file; decompressed into one buffer when compressed) and the
    name that messages give it."""
    if isinstance(source, (str, os.PathLike)):
        path = os.fspath(source)
        name = repr(path)
        try:
            file = open(path, "rb")
        except FileNotFoundError:
            raise InputError(f"cannot read {name}: no such file") from None
        except IsADirectoryError:
            raise InputError(f"cannot read {name}: it is a directory") from None
        except PermissionError:
            raise InputError(f"cannot read {name}: permission denied") from None
        except OSError as error:
            raise InputError(f"cannot read {name}: {error.strerror or error}") from None
        with file:
            with _contents(file, name) as data:
                yield data, name
    else:
        file_name = getattr(source, "name", None)
        name = repr(file_name) if isinstance(file_name, str) else "the input"
        with _contents(source, name) as data:
            yield data, name


@contextmanager
def _contents(file: IO[bytes], name: str) -> Iterator[Any]:
    if _is_regular_file(file):
        position = file.tell()
        opener = _decompressor(file.read(_MAGIC_BYTES))
        file.seek(position)
        if opener is None and position == 0 and os.fstat(file.fileno()).st_size > 0:
            try:
                mapped = mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)
            except (OSError, ValueError):
                pass  # a file system that cannot map files: read it instead
            else:
                with mapped:
                    yield mapped
                return
    else:
        peek = getattr(file, "peek", None)
        if not callable(peek):  # no look ahead: read it all, then see
            data = _read_all(file, name, None)
            opener = _decompressor(bytes(data[:_MAGIC_BYTES]))
            yield data if opener is None else _read_all(opener(io.BytesIO(data)), name, opener)
            return
        opener = _decompressor(peek(_MAGIC_BYTES)[:_MAGIC_BYTES])
    yield _read_all(file if opener is None else opener(file), name, opener)


def _decompressor(start: bytes) -> _Opener | None:
    for magic, opener in _DECOMPRESSORS:
        if start.startswith(magic):
            return opener
    return None


def _read_all(stream: IO[bytes] | io.BufferedIOBase, name: str, opener: _Opener | None) -> bytearray:
    """All the bytes of stream, in one buffer; opener, when given, is the
    decompressor that stream came from (named in the message for bad data)."""
    buffer = bytearray()
    try:
        while chunk := stream.read(_READ_BYTES):
            buffer += chunk
    except (OSError, EOFError, zlib.error, lzma.LZMAError) as error:
        if opener is None:
            raise
        raise InputError(f"{name} is not a valid {_COMPRESSION_NAMES[opener]} file ({error})") from None
    return buffer


def _is_regular_file(file: IO[bytes]) -> bool:
    try:
        return stat.S_ISREG(os.fstat(file.fileno()).st_mode) and file.seekable()
    except (AttributeError, OSError, ValueError):
        return False
