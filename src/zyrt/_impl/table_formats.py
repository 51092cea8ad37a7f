"""Edge tables in binary files: NumPy .npy arrays of shape (m, 2), read in
place from the mapped file, and Parquet tables, read with pyarrow (the
optional extra zyrt[pyarrow]). Either holds one edge a row, its two node
labels in two columns, numbered in order of first appearance (u1, v1, u2,
v2, ...) as an edge list's are; further columns are not used."""

from __future__ import annotations

import dataclasses
import io
import math
from collections.abc import Callable
from importlib import import_module
from typing import Any

import numpy as np
import numpy.typing as npt

from .adapters import edge_array
from .edge_list import Bytes, EdgeList, label_table
from .errors import InputError
from .labels import IndexedEdges, index_label_array

_NPY_PREFIX_BYTES = 12  # the magic, the version, and the header's length

# numpy.lib.format's readers, with the types that numpy's own stubs give them
# from numpy 2.3 on.
_Header = tuple[tuple[int, ...], bool, np.dtype[Any]]
_read_magic: Callable[[io.BytesIO], tuple[int, int]] = np.lib.format.read_magic
_read_header_1_0: Callable[[io.BytesIO], _Header] = np.lib.format.read_array_header_1_0
_read_header_2_0: Callable[[io.BytesIO], _Header] = np.lib.format.read_array_header_2_0


def parse_npy(data: Bytes, name: str) -> EdgeList:
    """An .npy file holding an (m, 2) array of integer (or other) labels."""
    array = _npy_array(data, name)
    try:
        pairs, columns = edge_array(array)
        if len(pairs) == 0:
            raise InputError(f"{name} has no edges")
        indexed = index_label_array(pairs)
    except ValueError as error:
        raise InputError(f"{name}: {error}") from None
    del array, pairs  # views of the mapped file
    return _edge_list(indexed, name, "npy", columns > 2)


def _npy_array(data: Bytes, name: str) -> npt.NDArray[Any]:
    """The array in an .npy file, viewed in place."""
    view = memoryview(data)
    try:
        major, _ = _read_magic(io.BytesIO(bytes(view[:_NPY_PREFIX_BYTES])))
        length_bytes = 2 if major == 1 else 4
        offset = 8 + length_bytes + int.from_bytes(view[8 : 8 + length_bytes], "little")
        header = io.BytesIO(bytes(view[:offset]))
        _read_magic(header)
        read_header = _read_header_1_0 if major == 1 else _read_header_2_0
        shape, fortran_order, dtype = read_header(header)
    except (ValueError, EOFError) as error:
        raise InputError(f"{name} is not a valid NumPy file: {error}") from None
    if dtype.hasobject or dtype.names is not None or dtype.subdtype is not None:
        raise InputError(f"{name}: the array holds {dtype}, not node labels (integers, say)")
    if any(side < 0 for side in shape):
        raise InputError(f"{name} is not a valid NumPy file: its shape {shape} has a negative side")
    count = math.prod(shape)
    if offset + count * dtype.itemsize > len(view):
        raise InputError(f"{name} is not a valid NumPy file: it ends before its {shape} array")
    flat = np.frombuffer(view, dtype=dtype, count=count, offset=offset)
    return flat.reshape(shape, order="F" if fortran_order else "C")


def parse_parquet(data: Bytes, name: str, *, weight_column: str | None = None) -> EdgeList:
    """A Parquet table: the columns "source" and "target", or else its first
    two; with weight_column, that column's values as the weights."""
    pyarrow, parquet = _pyarrow(name)
    try:
        file = parquet.ParquetFile(pyarrow.BufferReader(pyarrow.py_buffer(data)))
        schema = file.schema_arrow
        columns = list(schema.names)
        if len(columns) < 2:
            raise InputError(f"{name}: the table has {len(columns)} column(s); an edge table needs two")
        chosen = ["source", "target"] if {"source", "target"} <= set(columns) else columns[:2]
        _check_label_columns(pyarrow, schema, chosen, name)
        if weight_column is not None:
            _check_weight_column(schema, weight_column, chosen, name)
        table = file.read(columns=chosen if weight_column is None else [*chosen, weight_column])
    except (InputError, MemoryError):  # pyarrow's own ArrowMemoryError is a MemoryError
        raise
    except Exception as error:  # pyarrow raises several kinds for a bad file
        reason = (str(error).splitlines() or [type(error).__name__])[0]
        raise InputError(f"{name} is not a valid Parquet file: {reason}") from None
    if table.num_rows == 0:
        raise InputError(f"{name} has no edges")
    ends = []
    for column_name in chosen:
        column = table.column(column_name)
        if column.null_count:
            raise InputError(
                f"{name}: the column {column_name!r} has {column.null_count} missing values, "
                "which cannot be node labels"
            )
        ends.append(column.combine_chunks())
    try:
        indexed = _index_arrow(pyarrow, *ends)
    except ValueError as error:
        raise InputError(f"{name}: {error}") from None
    edge_list = _edge_list(indexed, name, "parquet", len(columns) > 2)
    if weight_column is None:
        return edge_list
    weights = table.column(weight_column).to_numpy(zero_copy_only=False)  # nulls become NaN or None: refused
    return dataclasses.replace(edge_list, weights=weights)


def _check_weight_column(schema: Any, weight_column: str, chosen: list[str], name: str) -> None:
    """InputError unless weight_column names one column, not an end's."""
    if weight_column in chosen:
        raise InputError(f"{name}: --weight-column names the endpoint column {weight_column!r}")
    found = len(schema.get_all_field_indices(weight_column))
    if found != 1:
        raise InputError(
            f"{name}: the table has {'no' if not found else 'more than one'} column {weight_column!r} for "
            f"--weight-column; its columns are {list(schema.names)!r}"
        )


def _check_label_columns(pyarrow: Any, schema: Any, chosen: list[str], name: str) -> None:
    """InputError for columns that cannot be the ends of edges: a name that
    two columns share, values that are no labels (lists, structs, maps),
    or ends of two kinds (numbers and text), whose labels 1 and "1" would be
    two nodes written alike."""
    for column in chosen:
        if len(schema.get_all_field_indices(column)) != 1:
            raise InputError(f"{name}: the table has several columns named {column!r}: rename them")
        if pyarrow.types.is_nested(schema.field(column).type):
            raise InputError(
                f"{name}: the column {column!r} holds {schema.field(column).type}, not node labels (integers or text)"
            )
    kinds = {_label_kind(pyarrow, schema.field(column).type) for column in chosen}
    if len(kinds) > 1:
        shown = " and ".join(f"{column!r} ({schema.field(column).type})" for column in chosen)
        raise InputError(f"{name}: the columns {shown} hold labels of different types: cast them to one type")


def _label_kind(pyarrow: Any, column_type: Any) -> str:
    types = pyarrow.types
    if types.is_string(column_type) or types.is_large_string(column_type):
        return "text"
    if types.is_integer(column_type) or types.is_floating(column_type) or types.is_decimal(column_type):
        return "number"
    return str(column_type)


def _pyarrow(name: str) -> tuple[Any, Any]:
    try:
        return import_module("pyarrow"), import_module("pyarrow.parquet")
    except ImportError:
        raise InputError(f"{name} is a Parquet file, which is read with pyarrow: pip install 'zyrt[pyarrow]'") from None


def _index_arrow(pyarrow: Any, sources: Any, targets: Any) -> IndexedEdges:
    """Dense ids for two columns of labels: text numbered by pyarrow's
    dictionary encoding (which numbers values in order of first appearance)
    over the interleaved ends, anything else as an array of labels."""
    types = pyarrow.types
    if all(types.is_string(end.type) or types.is_large_string(end.type) for end in (sources, targets)):
        both = pyarrow.concat_arrays([end.cast(pyarrow.large_string()) for end in (sources, targets)])
        rows = len(sources)
        interleaved = both.take(pyarrow.array(np.arange(2 * rows).reshape(2, rows).T.reshape(-1)))
        encoded = interleaved.dictionary_encode()
        edges = encoded.indices.to_numpy().astype(np.int32).reshape(-1, 2)
        return IndexedEdges(edges, encoded.dictionary.to_pylist())
    columns = [end.to_numpy(zero_copy_only=False) for end in (sources, targets)]
    if columns[0].dtype != columns[1].dtype:
        dtype = np.result_type(*columns)
        columns = [column.astype(dtype if dtype.kind in "iuf" else object) for column in columns]
    return index_label_array(np.column_stack(columns))


def _edge_list(indexed: IndexedEdges, name: str, format_key: str, extra_columns: bool) -> EdgeList:
    labels = label_table(indexed.nodes, name)
    return EdgeList(name, indexed.edges, labels, has_extra_columns=extra_columns, input_format=format_key)
