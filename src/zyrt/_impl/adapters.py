"""Graphs in the forms people hold them, turned into dense node ids and edges.

networkx, igraph, networkit, scipy, pandas and pyarrow are optional: an object
of theirs can only exist once its library has been imported, so they are
looked up among the imported modules and never imported here.
"""

from __future__ import annotations

import sys
import warnings
from collections.abc import Hashable, Iterable, Mapping
from itertools import chain
from operator import itemgetter
from pathlib import Path
from types import FrameType
from typing import Any

import numpy as np
import numpy.typing as npt

from .. import _native
from . import public
from .edge_list import EdgeList
from .labels import IndexedEdges, index_items, index_label_array, is_missing
from .limits import check_edge_count, check_node_count
from .table_protocols import arrow_table_of
from .weights import edge_weights, repeat_edges

# What detect's weight= takes: None, a name (an attribute, a column), or True
# for inputs whose weights have no name; and the weights read, one per edge.
Weight = Hashable | None
Weights = npt.NDArray[Any] | list[Any] | None

# The whole package, the public modules at its top as well as these workings.
_PACKAGE_FOLDER = str(Path(__file__).parent.parent)
_UNWEIGHTED = "detection and modularity use the unweighted graph"


@public
class WeightsIgnoredWarning(UserWarning):
    """The input holds edge weights or other values beside the endpoints,
    which `detect` does not use unless ``weight=`` asks for them: the
    communities and the modularity are those of the unweighted graph.

    A UserWarning: ``warnings.simplefilter("ignore", zyrt.WeightsIgnoredWarning)``
    silences it.

    Examples
    --------
    >>> import warnings
    >>> with warnings.catch_warnings(record=True) as caught:
    ...     warnings.simplefilter("always")
    ...     partition = zyrt.detect([("a", "b", 2.5), ("b", "c", 1.0)])
    >>> caught[0].category is zyrt.WeightsIgnoredWarning
    True
    """


def weight_argument(weight: Weight) -> Weight:
    """weight= as the readers of graphs and tables take it: False asks for
    no weights, as None does."""
    return None if weight is False else weight


def index_graph(
    graph: Any, source: Hashable | None = None, target: Hashable | None = None, weight: Weight = None
) -> IndexedEdges:
    """Node ids and edges for one of the graph kinds that detect() accepts.

    source and target name the endpoint columns of a table. weight, when
    given, names the edges' whole-number weights (see .weights): each edge is
    then repeated as often as its weight says, after its nodes are numbered.
    """
    indexed, weights = _indexed_and_weights(graph, source, target, weight_argument(weight))
    return indexed if weights is None else repeat_edges(indexed, edge_weights(weights))


def _indexed_and_weights(
    graph: Any, source: Hashable | None, target: Hashable | None, weight: Weight
) -> tuple[IndexedEdges, Weights]:
    """index_graph's ids and edges before any repeating, with the weights of
    the edges when weight asks for them (None: the edges as they are)."""
    table = table_kind(graph)
    if table is None:
        as_arrow = arrow_table_of(graph)  # polars, and other tables through their shared interfaces
        if as_arrow is not None:
            graph, table = as_arrow, "pyarrow"
    if table is None and (source is not None or target is not None):
        raise TypeError(
            "source and target name the endpoint columns of a pandas DataFrame or a pyarrow Table, "
            f"not of {type(graph).__name__}"
        )
    if table == "pandas":
        return _from_table(graph, list(graph.columns), source, target, "DataFrame", weight)
    if table == "pyarrow":
        return _from_table(graph, list(graph.column_names), source, target, "Table", weight)
    if isinstance(graph, EdgeList):
        if weight is not None:
            if graph.weights is None:
                raise TypeError(
                    "this EdgeList was read without its weights: read the file with "
                    "zyrt.read_edge_list(..., weights=True)"
                )
            return graph.indexed, graph.weights
        if graph.has_extra_columns:
            _warn_ignored(f"ignoring the weights or further columns of {graph.name}")
        return graph.indexed, None
    networkx = sys.modules.get("networkx")
    if networkx is not None and isinstance(graph, networkx.Graph):
        return _from_networkx(graph, _attribute_name(weight, "edge attribute"))
    views = sys.modules.get("networkx.classes.reportviews")
    if views is not None and isinstance(graph, views.EdgeViewABC):
        if weight is not None:
            raise TypeError("weight= takes the graph, not its edges: detect(graph, weight=...)")
        return _from_networkx_edge_view(graph, views), None
    igraph = sys.modules.get("igraph")
    if igraph is not None and isinstance(graph, igraph.Graph):
        return _from_igraph(graph, _attribute_name(weight, "edge attribute"))
    networkit = sys.modules.get("networkit")
    if networkit is not None and isinstance(graph, networkit.Graph):
        return _from_networkit(graph, weight is not None)
    sparse = sys.modules.get("scipy.sparse")
    if sparse is not None and sparse.issparse(graph):
        return _from_sparse_matrix(sparse, graph, weight is not None)
    if isinstance(graph, np.ndarray):
        return _from_array(graph, weight is not None)
    if isinstance(graph, (set, frozenset)):
        raise TypeError(
            "a set of edges has no order, and the communities found can depend on the order of "
            "the edges: pass them as a list in an order of your choice"
        )
    if isinstance(graph, (str, bytes, Mapping)) or not isinstance(graph, Iterable):
        raise TypeError(
            "expected a graph (networkx, igraph, networkit), a scipy sparse adjacency matrix, "
            "a pandas DataFrame or pyarrow Table of edges, an EdgeList from zyrt.read_edge_list, "
            f"an (m, 2) array or an iterable of pairs of node labels, not {type(graph).__name__}"
        )
    return _from_items(graph, weight is not None)


def _attribute_name(weight: Weight, what: str) -> Hashable | None:
    """The name of the attribute that holds the weights of a networkx or
    igraph graph's edges; TypeError for weight=True, which names none."""
    if isinstance(weight, bool):
        raise TypeError(f'weight= names the {what} that holds the weights, such as weight="weight", not {weight!r}')
    return weight


def _warn_ignored(what: str) -> None:
    """The warning names the caller's line, outside this package."""
    message = f"{what}: {_UNWEIGHTED}"
    if sys.version_info >= (3, 12):
        warnings.warn(message, WeightsIgnoredWarning, skip_file_prefixes=(_PACKAGE_FOLDER,))
    else:
        warnings.warn(message, WeightsIgnoredWarning, stacklevel=_first_level_outside_package())


def _first_level_outside_package() -> int:
    """The stacklevel that names the first frame outside this package, for a
    warnings.warn in the caller (what skip_file_prefixes does from 3.12 on)."""
    level = 1
    frame: FrameType | None = sys._getframe(1)
    while frame is not None and frame.f_code.co_filename.startswith(_PACKAGE_FOLDER):
        frame = frame.f_back
        level += 1
    return level


def table_kind(graph: object) -> str | None:
    """ "pandas" for a pandas DataFrame, "pyarrow" for an Arrow Table or
    RecordBatch, None for anything else."""
    pandas = sys.modules.get("pandas")
    if pandas is not None and isinstance(graph, pandas.DataFrame):
        return "pandas"
    pyarrow = sys.modules.get("pyarrow")
    if pyarrow is not None and isinstance(graph, (pyarrow.Table, pyarrow.RecordBatch)):
        return "pyarrow"
    return None


def _from_items(items: Iterable[Any], weighted: bool) -> tuple[IndexedEdges, Weights]:
    """Pairs, or (u, v, weight) triples: weighted, the third values are the
    weights (and every item must be a triple); else they are ignored."""
    edges = items if isinstance(items, (list, tuple)) else list(items)
    read = index_items(edges)
    if weighted:
        if not read.longer_items and edges:
            raise ValueError("weight=True reads the third value of (u, v, weight) triples, and the edges are pairs")
        short = next((position for position, edge in enumerate(edges) if len(edge) != 3), None)
        if short is not None:
            raise ValueError(f"edge {short} has no weight: with weight=True every edge is a (u, v, weight) triple")
        return read.indexed, list(map(itemgetter(2), edges))
    if read.longer_items:
        _warn_ignored("ignoring the third value of each (u, v, weight) triple")
    return read.indexed, None


def _from_table(
    table: Any, columns: list[Hashable], source: Hashable | None, target: Hashable | None, kind: str, weight: Weight
) -> tuple[IndexedEdges, Weights]:
    """An edge table: one row per edge, its endpoints in two columns, taken as
    an array of labels would be; weight names the column of the weights."""
    source, target = endpoint_columns(columns, source, target, kind)
    weights = None
    if weight is not None:
        weight = weight_column(columns, weight, (source, target), kind)
        weights = column_array(table, weight, kind)
    endpoints = []
    for name in (source, target):
        missing = int(missing_in_column(table, name, kind).sum())
        if missing:
            raise ValueError(
                f"the {kind}'s column {name!r} has {missing} missing values: drop those rows, "
                "or give those endpoints labels"
            )
        endpoints.append(column_array(table, name, kind))
    others = [name for name in columns if name not in (source, target, weight)]
    if others:
        _warn_ignored(f"ignoring the {kind}'s other columns {others!r}")
    return index_endpoints(*endpoints), weights


def weight_column(
    columns: list[Hashable], weight: Hashable, endpoints: tuple[Hashable, Hashable], kind: str
) -> Hashable:
    """The name of a table's weight column, checked: TypeError for True
    (which names no column), ValueError unless it names one column that is
    not an endpoint column."""
    if isinstance(weight, bool):
        raise TypeError(f'weight= names the {kind}\'s column of the weights, such as weight="weight", not {weight!r}')
    if weight in endpoints:
        raise ValueError(f"weight names the endpoint column {weight!r}: name the column of the weights")
    if columns.count(weight) != 1:
        found = "no" if weight not in columns else "more than one"
        raise ValueError(f"the {kind} has {found} column {weight!r} for the weights; its columns are {columns!r}")
    return weight


def endpoint_columns(
    columns: list[Hashable], source: Hashable | None, target: Hashable | None, kind: str
) -> tuple[Hashable, Hashable]:
    """The names of an edge table's two endpoint columns: source and target
    as given; without names, the columns "source" and "target", or the two
    columns of a two-column table. ValueError unless each names one column.
    kind is "DataFrame" or "Table", for the messages."""
    if source is None and target is None:
        if "source" in columns and "target" in columns:
            source, target = "source", "target"
        elif len(columns) == 2:
            source, target = columns
    if source is None or target is None:
        raise ValueError(
            f"name the {kind}'s endpoint columns: detect(table, source=..., target=...); its columns are {columns!r}"
        )
    if source == target:
        raise ValueError(f"source and target name the same column, {source!r}: every edge would be a self-loop")
    for name in (source, target):
        if columns.count(name) != 1:
            found = "no" if name not in columns else "more than one"
            raise ValueError(f"the {kind} has {found} column {name!r}; its columns are {columns!r}")
    return source, target


def missing_in_column(table: Any, name: Hashable, kind: str) -> npt.NDArray[np.bool_]:
    """Which rows of a table's column hold no value (pandas' isna, Arrow's nulls)."""
    if kind == "DataFrame":
        return np.asarray(table[name].isna(), dtype=bool)
    return np.asarray(table.column(name).is_null(), dtype=bool)


def column_array(table: Any, name: Hashable, kind: str) -> npt.NDArray[Any]:
    """A table's column as a numpy array, as detect() reads an endpoint column."""
    column = table[name] if kind == "DataFrame" else table.column(name)
    values = column.to_numpy() if kind == "DataFrame" else column.to_numpy(zero_copy_only=False)
    return np.asarray(values)


def index_endpoints(sources: npt.NDArray[Any], targets: npt.NDArray[Any]) -> IndexedEdges:
    """Node ids for the edges whose endpoints are sources[i] and targets[i],
    the arrays of a table's two endpoint columns: read as the (m, 2) array of
    their labels, in their common numeric type, or as objects."""
    if sources.dtype != targets.dtype:
        dtype = np.result_type(sources, targets)
        if dtype.kind not in "iuf":
            dtype = np.dtype(object)
        sources, targets = sources.astype(dtype), targets.astype(dtype)
    return index_label_array(np.column_stack((sources, targets)))


def _from_networkx(graph: Any, weight: Hashable | None) -> tuple[IndexedEdges, Weights]:
    """weight names the attribute of the weights: an edge without it weighs
    1, as networkx has it."""
    if graph.is_directed():
        raise ValueError("the graph is directed: pass graph.to_undirected()")
    if weight is not None:
        return networkx_edges(graph, weight, default=1)
    indexed, weights = networkx_edges(graph, "weight")
    if any(weight is not None for weight in weights):
        _warn_ignored('ignoring the edges\' "weight" attribute')
    return indexed, None


def networkx_edges(graph: Any, data: Hashable, default: Any = None) -> tuple[IndexedEdges, list[Any]]:
    """Ids in a networkx graph's node order, so that isolated nodes are
    kept, and its edges in its edge order (a multigraph lists a pair once for
    each of its edges); with the data of each edge, as graph.edges(data=data)
    gives it (data=True: the attribute dict, data="weight": that attribute
    or default)."""
    nodes = list(graph)
    id_of = {node: position for position, node in enumerate(nodes)}
    edges = list(graph.edges(data=data, default=default))  # (u, v, data)
    ends = np.fromiter(
        map(id_of.__getitem__, chain.from_iterable(map(itemgetter(0, 1), edges))),
        dtype=np.int32,
        count=2 * len(edges),
    )
    return IndexedEdges(ends.reshape(-1, 2), nodes), list(map(itemgetter(2), edges))


def _from_networkx_edge_view(view: Any, views: Any) -> IndexedEdges:
    """graph.edges, graph.edges(data=True) and the like: the edges alone, as
    items (isolated nodes are not in them; pass the graph to keep those)."""
    # The views of directed graphs are the Out... and In... classes.
    if type(view).__name__.startswith(("Out", "In")):
        raise ValueError("the edges are those of a directed graph: pass graph.to_undirected().edges")
    if isinstance(view, views.OutEdgeView):
        return index_items(view()).indexed  # called, it gives pairs (without a multigraph's keys)
    if getattr(view, "_data", True) is not False:
        _warn_ignored("ignoring the edges' data")
    return index_items(map(itemgetter(0, 1), view)).indexed  # (u, v[, key][, data])


def _from_igraph(graph: Any, weight: Hashable | None) -> tuple[IndexedEdges, Weights]:
    """Ids are vertex indices and edges come in edge-id order; vertices are
    labelled by their "name" attribute when they have one. weight names the
    edge attribute of the weights, which every edge must have."""
    if graph.is_directed():
        raise ValueError("the graph is directed: pass an undirected copy, graph.as_undirected()")
    labels: npt.NDArray[np.int64] | list[Any] = np.arange(graph.vcount(), dtype=np.int64)
    if "name" in graph.vs.attributes():
        labels = list(graph.vs["name"])
        unnamed = [index for index, name in enumerate(labels) if is_missing(name)]
        if unnamed:
            shown = ", ".join(map(str, unnamed[:5])) + (", ..." if len(unnamed) > 5 else "")
            raise ValueError(
                f"{len(unnamed)} of the {len(labels)} vertices have no name (vertex {shown}): "
                'name every vertex, or delete the attribute (del graph.vs["name"]) to label '
                "the vertices by their indices"
            )
        try:
            distinct = len(set(labels))
        except TypeError as error:
            raise TypeError(f'the vertices\' "name" attributes must be hashable: {error}') from None
        if distinct != len(labels):
            raise ValueError(
                'the vertices\' "name" attributes are not unique: give each vertex its own name, or '
                'delete the attribute (del graph.vs["name"]) to label the vertices by their indices'
            )
    weights = None
    if weight is not None:
        if weight not in graph.es.attributes():
            raise ValueError(
                f"the graph's edges have no attribute {weight!r}; their attributes are {graph.es.attributes()!r}"
            )
        weights = graph.es[weight]
    elif "weight" in graph.es.attributes():
        _warn_ignored('ignoring the edges\' "weight" attribute')
    edges = np.array(graph.get_edgelist(), dtype=np.int32).reshape(-1, 2)
    return IndexedEdges(edges, labels), weights


def _from_networkit(graph: Any, weighted: bool) -> tuple[IndexedEdges, Weights]:
    """Nodes are the graph's node ids in ascending order (a removed node's id
    is skipped), edges in the graph's own edge order; weighted, with the
    weights of a weighted graph (an unweighted one has none to use)."""
    if graph.isDirected():
        raise ValueError("the graph is directed: pass networkit.graphtools.toUndirected(graph)")
    if graph.isWeighted() and not weighted:
        _warn_ignored("ignoring the graph's edge weights")
    check_node_count(graph.numberOfNodes())
    check_edge_count(graph.numberOfEdges())
    _native.check_model_memory(graph.numberOfNodes(), graph.numberOfEdges())
    labels = np.fromiter(graph.iterNodes(), dtype=np.int64, count=graph.numberOfNodes())
    ends = np.fromiter(chain.from_iterable(graph.iterEdges()), dtype=np.int64, count=2 * graph.numberOfEdges())
    if labels.size < graph.upperNodeIdBound():
        id_of = np.full(graph.upperNodeIdBound(), -1, dtype=np.int64)
        id_of[labels] = np.arange(labels.size)
        ends = id_of[ends]
    weights = None
    if weighted and graph.isWeighted():
        weights = np.fromiter(
            map(itemgetter(2), graph.iterEdgesWeights()), dtype=np.float64, count=graph.numberOfEdges()
        )
    return IndexedEdges(ends.astype(np.int32).reshape(-1, 2), labels), weights


def _from_sparse_matrix(sparse: Any, matrix: Any, weighted: bool) -> tuple[IndexedEdges, Weights]:
    """A symmetric adjacency matrix: node i is row and column i, and every
    stored non-zero entry on or above the diagonal is one edge, in row-major
    order; weighted, the entries' values are its weights, else they are not
    used. Duplicate entries are summed first, as scipy does."""
    if matrix.ndim != 2 or matrix.shape[0] != matrix.shape[1]:
        shape = " x ".join(map(str, matrix.shape)) or "()"
        raise ValueError(
            f"an adjacency matrix must be square, with one row and one column per node, not {shape}; "
            "for a list of edges, pass an (m, 2) array"
        )
    rows = matrix.shape[0]
    check_node_count(rows)
    _native.check_model_memory(rows, 0)  # before the copies below, which take memory per row
    adjacency = sparse.csr_array(matrix, copy=True)
    adjacency.sum_duplicates()
    adjacency.eliminate_zeros()
    pattern = adjacency.astype(bool)
    if (pattern != pattern.T).nnz:
        raise ValueError("the adjacency matrix is not symmetric: its graph would be directed")
    if weighted and (adjacency != adjacency.T).nnz:
        raise ValueError("the adjacency matrix's values are not symmetric: an edge would have two weights")
    upper = sparse.triu(adjacency, format="csr")
    upper.sort_indices()
    check_edge_count(upper.nnz)
    weights = None
    if weighted:
        weights = upper.data
    elif (upper.data != 1).any():
        _warn_ignored("ignoring the adjacency matrix's values other than 1 (each non-zero entry is one edge)")
    row_of_entry = np.repeat(np.arange(rows, dtype=np.int32), np.diff(upper.indptr))
    edges = np.column_stack((row_of_entry, upper.indices.astype(np.int32)))
    return IndexedEdges(np.ascontiguousarray(edges), np.arange(rows, dtype=np.int64)), weights


def _from_array(array: npt.NDArray[Any], weighted: bool) -> tuple[IndexedEdges, Weights]:
    """An (m, 2) array of labels, mapped in order of first appearance;
    weighted, an (m, 3) array whose third column holds the weights, else the
    columns after the second, such as weights, are ignored."""
    pairs, columns = edge_array(array)
    if weighted:
        if columns != 3:
            raise ValueError(f"weight=True reads the third column of an (m, 3) edge array, and it has {columns}")
        return index_label_array(pairs), np.asarray(array)[:, 2]
    if columns > 2:
        _warn_ignored(f"ignoring the edge array's columns after the second ({columns} columns)")
    return index_label_array(pairs), None


def edge_array(array: npt.NDArray[Any]) -> tuple[npt.NDArray[Any], int]:
    """The (m, 2) array of endpoint labels in an edge array, and how many
    columns the array has; ValueError, saying what to pass instead, for an
    array that is no list of edges."""
    # The array's own mask and data: numpy.ma's functions are typed only from numpy 2.3 on.
    if isinstance(array, np.ma.MaskedArray):
        if np.any(array.mask):
            raise ValueError(
                "the masked array has masked entries, which cannot be endpoints: "
                "pass np.ma.compress_rows(array) to leave out the edges that hold them"
            )
        array = array.data
    array = np.asarray(array)  # np.matrix and other subclasses index differently
    shape = array.shape
    if array.ndim != 2 or shape[1] < 2:
        raise ValueError(f"an edge array must have shape (m, 2), one row per edge, not {shape}")
    if shape[0] == 2 and shape[1] > 2:
        raise ValueError(
            f"an edge array must have shape (m, 2), one row per edge, not {shape}: for a row of "
            "sources and a row of targets, pass array.T (for two edges with weights, array[:, :2])"
        )
    if shape[0] == shape[1] > 2:
        raise ValueError(
            f"an edge array must have shape (m, 2), one row per edge, not {shape}: for an adjacency "
            "matrix, pass scipy.sparse.csr_array(array) (for edges with weights, array[:, :2])"
        )
    if array.dtype.kind == "b":
        raise ValueError(
            "an edge array of booleans holds no node labels: for an adjacency matrix, "
            "pass scipy.sparse.csr_array(matrix)"
        )
    return array[:, :2], shape[1]
