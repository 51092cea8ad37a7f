"""Graphs in the forms people hold them, turned into dense node ids and edges.

networkx, igraph and scipy are optional: a graph of theirs can only exist once
its library has been imported, so they are looked up among the imported
modules and never imported here.
"""

from __future__ import annotations

import sys
from collections.abc import Iterable, Mapping
from typing import Any

import numpy as np
import numpy.typing as npt

from .labels import IndexedEdges, index_hashable_labels, index_integer_labels

_INT64_MAX = 2**63 - 1


def index_graph(graph: object) -> IndexedEdges:
    """Node ids and edges for one of the graph kinds that detect() accepts."""
    networkx = sys.modules.get("networkx")
    if networkx is not None and isinstance(graph, networkx.Graph):
        return _from_networkx(graph)
    igraph = sys.modules.get("igraph")
    if igraph is not None and isinstance(graph, igraph.Graph):
        return _from_igraph(graph)
    sparse = sys.modules.get("scipy.sparse")
    if sparse is not None and sparse.issparse(graph):
        return _from_sparse_matrix(sparse, graph)
    if isinstance(graph, np.ndarray):
        return _from_array(graph)
    if isinstance(graph, (str, bytes, Mapping)) or not isinstance(graph, Iterable):
        raise TypeError(
            "expected a networkx or igraph graph, a scipy sparse adjacency matrix, "
            f"an (m, 2) array or an iterable of pairs of node labels, not {type(graph).__name__}"
        )
    return index_hashable_labels(graph)


def _from_networkx(graph: Any) -> IndexedEdges:
    """Ids in the graph's node order, edges in its edge order (a multigraph
    lists a pair once for each of its edges), so isolated nodes are kept."""
    if graph.is_directed():
        raise ValueError("the graph is directed: pass graph.to_undirected()")
    labels = list(graph)
    id_of = {node: position for position, node in enumerate(labels)}
    ends = np.fromiter(
        (id_of[node] for edge in graph.edges() for node in edge),
        dtype=np.int32,
        count=2 * graph.number_of_edges(),
    )
    return IndexedEdges(ends.reshape(-1, 2), labels)


def _from_igraph(graph: Any) -> IndexedEdges:
    """Ids are vertex indices and edges come in edge-id order; vertices are
    labelled by their "name" attribute when they have one."""
    if graph.is_directed():
        raise ValueError("the graph is directed: pass an undirected copy, graph.as_undirected()")
    labels: list[Any] = list(range(graph.vcount()))
    if "name" in graph.vs.attributes():
        labels = list(graph.vs["name"])
        if len(set(labels)) != len(labels):
            raise ValueError('the vertices\' "name" attributes are not unique')
    edges = np.array(graph.get_edgelist(), dtype=np.int32).reshape(-1, 2)
    return IndexedEdges(edges, labels)


def _from_sparse_matrix(sparse: Any, matrix: Any) -> IndexedEdges:
    """A symmetric adjacency matrix: node i is row and column i, and every
    stored non-zero entry on or above the diagonal is one edge, in row-major
    order. The entries' values (weights) are not used."""
    rows, columns = matrix.shape
    if rows != columns:
        raise ValueError(f"an adjacency matrix must be square, not {rows} x {columns}")
    adjacency = sparse.csr_array(matrix, copy=True)
    adjacency.sum_duplicates()
    adjacency.eliminate_zeros()
    pattern = adjacency.astype(bool)
    if (pattern != pattern.T).nnz:
        raise ValueError("the adjacency matrix is not symmetric: its graph would be directed")
    upper = sparse.triu(adjacency, format="csr")
    upper.sort_indices()
    row_of_entry = np.repeat(np.arange(rows, dtype=np.int32), np.diff(upper.indptr))
    edges = np.column_stack((row_of_entry, upper.indices.astype(np.int32)))
    return IndexedEdges(np.ascontiguousarray(edges), list(range(rows)))


def _from_array(array: npt.NDArray[Any]) -> IndexedEdges:
    """An (m, 2) array of labels, mapped in order of first appearance."""
    if array.ndim != 2 or array.shape[1] != 2:
        raise ValueError(f"an edge array must have shape (m, 2), not {array.shape}")
    fits_int64 = array.dtype.kind == "i" or (
        array.dtype.kind == "u" and (array.size == 0 or int(array.max()) <= _INT64_MAX)
    )
    if fits_int64:
        return index_integer_labels(array)
    return index_hashable_labels(map(tuple, array.tolist()))
