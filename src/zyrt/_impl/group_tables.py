"""The edge tables that detect_groups() takes, pandas DataFrames and Arrow
tables, behind one set of operations: their columns, the group codes of a key
column, a key column's values, and result tables of the input's own kind.

Endpoint columns are read as detect() reads them (adapters.column_array).
Group codes number a column's distinct values 0, 1, ... in order of first
appearance, all of its missing values together as one more value: pandas
counts None, NaN, NA and NaT as missing (as its groupby(dropna=False) does),
Arrow its nulls.
"""

from __future__ import annotations

from collections.abc import Hashable
from importlib import import_module
from typing import Any, Protocol

import numpy as np
import numpy.typing as npt

from .adapters import column_array, missing_in_column, table_kind


class EdgeTable(Protocol):
    """An edge table of either kind; kind is the word detect()'s messages use
    for it, "DataFrame" or "Table"."""

    kind: str

    @property
    def columns(self) -> list[Hashable]: ...

    def part(self, positions: list[int], rows: npt.NDArray[np.intp]) -> Any:
        """The table of the columns at these positions, at these rows."""
        ...

    def key_codes(self, name: Hashable) -> npt.NDArray[np.int64]: ...

    def missing(self, name: Hashable) -> npt.NDArray[np.bool_]: ...

    def array(self, name: Hashable) -> npt.NDArray[Any]: ...

    def value(self, name: Hashable, row: int) -> Any:
        """The value at a row, as a Python object."""
        ...

    def node_column(self, source: Hashable, target: Hashable) -> NodeColumn: ...

    def result(self, keys: list[Hashable], rows: npt.NDArray[np.intp], columns: dict[str, Any]) -> Any:
        """A table of the key columns at these rows, then the given columns."""
        ...


class NodeColumn(Protocol):
    """Makes the node column of results: values of the endpoint columns' type."""

    def __call__(self, labels: npt.NDArray[Any]) -> Any: ...


def edge_table(table: Any) -> EdgeTable:
    kind = table_kind(table)
    if kind == "pandas":
        return _PandasTable(table)
    if kind == "pyarrow":
        return _ArrowTable(table)
    raise TypeError(f"expected a pandas DataFrame or a pyarrow Table of edges, not {type(table).__name__}")


class _PandasTable:
    kind = "DataFrame"

    def __init__(self, frame: Any) -> None:
        self._frame = frame
        self._pandas = import_module("pandas")

    @property
    def columns(self) -> list[Hashable]:
        return list(self._frame.columns)

    def part(self, positions: list[int], rows: npt.NDArray[np.intp]) -> Any:
        return self._frame.iloc[rows, positions].reset_index(drop=True)

    def key_codes(self, name: Hashable) -> npt.NDArray[np.int64]:
        codes, _ = self._pandas.factorize(self._frame[name], use_na_sentinel=False)
        return np.asarray(codes, dtype=np.int64)

    def missing(self, name: Hashable) -> npt.NDArray[np.bool_]:
        return missing_in_column(self._frame, name, self.kind)

    def array(self, name: Hashable) -> npt.NDArray[Any]:
        return column_array(self._frame, name, self.kind)

    def value(self, name: Hashable, row: int) -> Any:
        return self._frame[name].iloc[[row]].tolist()[0]

    def node_column(self, source: Hashable, target: Hashable) -> NodeColumn:
        """The endpoint columns' dtype when they share one; else their common
        numeric type as detect() reads them, or object."""
        dtype = self._frame[source].dtype
        if dtype != self._frame[target].dtype:
            empty = self._frame.iloc[:0]
            dtype = np.result_type(column_array(empty, source, self.kind), column_array(empty, target, self.kind))
            if dtype.kind not in "iuf":
                dtype = np.dtype(object)
        series = self._pandas.Series
        return lambda labels: series(labels, copy=False).astype(dtype)

    def result(self, keys: list[Hashable], rows: npt.NDArray[np.intp], columns: dict[str, Any]) -> Any:
        table = self._frame[keys].take(rows).reset_index(drop=True)
        for name, values in columns.items():
            table[name] = values
        return table


class _ArrowTable:
    kind = "Table"

    def __init__(self, table: Any) -> None:
        self._pyarrow = import_module("pyarrow")
        self._compute = import_module("pyarrow.compute")
        self._table = table

    @property
    def columns(self) -> list[Hashable]:
        return list(self._table.column_names)

    def part(self, positions: list[int], rows: npt.NDArray[np.intp]) -> Any:
        return self._table.select(positions).take(self._pyarrow.array(rows, type=self._pyarrow.int64()))

    def key_codes(self, name: Hashable) -> npt.NDArray[np.int64]:
        encoded = self._compute.dictionary_encode(self._table.column(name), null_encoding="encode")
        if isinstance(encoded, self._pyarrow.ChunkedArray):  # one dictionary across the chunks
            indices = [chunk.indices.to_numpy(zero_copy_only=False) for chunk in encoded.chunks]
            return np.concatenate(indices).astype(np.int64) if indices else np.empty(0, np.int64)
        return np.asarray(encoded.indices.to_numpy(zero_copy_only=False), dtype=np.int64)

    def missing(self, name: Hashable) -> npt.NDArray[np.bool_]:
        return missing_in_column(self._table, name, self.kind)

    def array(self, name: Hashable) -> npt.NDArray[Any]:
        return column_array(self._table, name, self.kind)

    def value(self, name: Hashable, row: int) -> Any:
        return self._table.column(name)[row].as_py()

    def node_column(self, source: Hashable, target: Hashable) -> NodeColumn:
        """The endpoint columns' type when they share one; else their common
        numeric type. Arrow has no column of mixed types: endpoint columns of
        different types that are not both numbers are refused."""
        pyarrow = self._pyarrow
        node_type = self._table.schema.field(source).type
        other = self._table.schema.field(target).type
        if node_type != other:
            numeric = [pyarrow.types.is_integer(t) or pyarrow.types.is_floating(t) for t in (node_type, other)]
            if not all(numeric):
                raise ValueError(
                    f"the Table's endpoint columns {source!r} ({node_type}) and {target!r} ({other}) "
                    "differ in type: cast one to the other's"
                )
            node_type = pyarrow.from_numpy_dtype(np.result_type(node_type.to_pandas_dtype(), other.to_pandas_dtype()))

        def column(labels: npt.NDArray[Any]) -> Any:
            values = pyarrow.array(labels, from_pandas=False) if labels.size else pyarrow.array([], type=node_type)
            return values if values.type == node_type else values.cast(node_type)

        return column

    def result(self, keys: list[Hashable], rows: npt.NDArray[np.intp], columns: dict[str, Any]) -> Any:
        pyarrow = self._pyarrow
        table = self._table.select(keys).take(pyarrow.array(rows, type=pyarrow.int64()))
        if isinstance(table, pyarrow.RecordBatch):
            table = pyarrow.Table.from_batches([table])
        for name, values in columns.items():
            table = table.append_column(name, values if isinstance(values, pyarrow.Array) else pyarrow.array(values))
        return table
