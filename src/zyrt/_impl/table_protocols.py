"""Tables of edges from libraries zyrt does not know by name, through the
interfaces those libraries share: Arrow's C stream interface
(__arrow_c_stream__, which polars, DuckDB and others offer) or, failing that,
the dataframe interchange protocol (__dataframe__). Either is read into a
pyarrow Table, without copying where the columns allow it, so pyarrow is
needed to take them; it is imported here only when such a table is given.
"""

from __future__ import annotations

import sys
from importlib import import_module
from typing import Any


def arrow_table_of(table: Any) -> Any | None:
    """The pyarrow Table for an object that offers one of the interfaces
    above; None for anything else."""
    polars = sys.modules.get("polars")
    if polars is not None and isinstance(table, polars.LazyFrame):
        raise TypeError("a polars LazyFrame is a query, not a table: pass lazy_frame.collect()")
    kind = type(table)
    stream = hasattr(kind, "__arrow_c_stream__")
    if not stream and not hasattr(kind, "__dataframe__"):
        return None
    name = f"{kind.__module__.split('.')[0]}.{kind.__name__}"
    try:
        pyarrow = import_module("pyarrow")
        import_module("pyarrow.interchange")
    except ImportError:
        raise ImportError(f"reading a {name} as a table of edges needs pyarrow: pip install 'zyrt[pyarrow]'") from None
    try:
        return pyarrow.table(table) if stream else pyarrow.interchange.from_dataframe(table)
    except (TypeError, ValueError, NotImplementedError, pyarrow.ArrowException) as error:
        through = "Arrow's C stream interface" if stream else "the dataframe interchange protocol"
        raise TypeError(f"cannot read the {name} as a table of edges through {through}: {error}") from None
