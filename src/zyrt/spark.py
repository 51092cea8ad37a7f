"""detect_groups() on a Spark DataFrame (needs zyrt[spark]), through
groupBy(...).applyInPandas(...): Spark brings each group's rows to one
executor, which detects it there."""

from __future__ import annotations

from importlib import import_module
from typing import Any

from ._impl.group_partitions import checked_columns, detect_in_partition, position_column
from ._impl.groups import GroupResult
from ._impl.limits import check_max_iter, thread_count


def detect_groups(
    frame: Any,
    by: str | list[str],
    max_iter: int = 50,
    *,
    source: str | None = None,
    target: str | None = None,
    threads: int | None = 1,
    weight: str | None = None,
) -> GroupResult:
    """`zyrt.detect_groups` for a Spark DataFrame: its assignments and
    summary as two Spark DataFrames, each computed when an action asks for
    it.

    Every group gets exactly what `zyrt.detect_groups` gives it on the same
    table in pandas: its rows are put back in their order in the frame (by
    ``monotonically_increasing_id``, taken before the grouping) before
    detection. Each group's rows in assignments come together and in order;
    the groups come in no particular order. Null keys form one group, as in
    Spark's ``groupBy``. The columns are checked here, and only the keys and
    endpoints are shuffled.

    Parameters
    ----------
    frame : pyspark.sql.DataFrame
        One row per edge, with the group key columns and the two endpoint
        columns, which must have one type: the node column's (and the weight
        column, if any).
    by, max_iter, source, target, weight
        As for `zyrt.detect_groups`: ``weight`` names the column of the
        edges' whole-number weights, shuffled with the endpoints.
    threads : int, optional
        The number of threads each group's task detects on (1, the default:
        Spark runs the tasks side by side, one per core it was given; None:
        all the cores).

    Returns
    -------
    GroupResult
        ``assignments`` and ``summary`` as Spark DataFrames. Each runs its own
        detection when computed: ``persist()`` the input, or the one table
        you need, to detect once.

    Raises
    ------
    ValueError, TypeError
        Bad arguments or columns, or endpoint columns of two types, here; a
        group that `detect` would refuse fails the action with detect()'s
        error, the group named first.
    ImportError
        Without pyspark (``pip install 'zyrt[spark]'``).

    Examples
    --------
    With a Spark session ``spark``:

    >>> import zyrt.spark
    >>> frame = spark.createDataFrame(  # doctest: +SKIP
    ...     [(1, "a", "b"), (1, "b", "c"), (2, "a", "c")], "day long, source string, target string"
    ... )
    >>> zyrt.spark.detect_groups(frame, by="day").summary.orderBy("day").show()  # doctest: +SKIP
    +---+-----+-----+-----------+----------+
    |day|nodes|edges|communities|modularity|
    +---+-----+-----+-----------+----------+
    |  1|    3|    2|          1|       0.0|
    |  2|    2|    1|          1|       0.0|
    +---+-----+-----+-----------+----------+
    """
    functions = import_module("pyspark.sql.functions")
    types = import_module("pyspark.sql.types")
    pandas = import_module("pandas")
    sweeps = check_max_iter(max_iter, "max_iter")
    count = thread_count(threads)
    columns = checked_columns(pandas.DataFrame(columns=frame.columns), by, source, target, weight)
    fields = {field.name: field for field in frame.schema.fields}
    node_type = fields[columns.source].dataType
    if node_type != fields[columns.target].dataType:
        raise ValueError(
            f"the DataFrame's endpoint columns {columns.source!r} ({node_type.simpleString()}) and "
            f"{columns.target!r} ({fields[columns.target].dataType.simpleString()}) differ in type: "
            "cast one to the other's"
        )
    keys = [fields[name] for name in columns.keys]
    position = position_column(list(frame.columns))
    positioned = frame.select(*columns.read).withColumn(position, functions.monotonically_increasing_id())
    grouped = positioned.groupBy(*columns.keys)
    integer, real = types.LongType(), types.DoubleType()
    assignments_schema = types.StructType(
        [*keys, types.StructField("node", node_type), types.StructField("community", integer)]
    )
    summary_schema = types.StructType(
        [*keys, *(types.StructField(name, integer) for name in ("nodes", "edges", "communities"))]
        + [types.StructField("modularity", real)]
    )

    def assignments(rows: Any) -> Any:
        return detect_in_partition(rows, columns, position, sweeps, count).assignments

    def summary(rows: Any) -> Any:
        return detect_in_partition(rows, columns, position, sweeps, count).summary

    return GroupResult(
        grouped.applyInPandas(assignments, assignments_schema), grouped.applyInPandas(summary, summary_schema)
    )
