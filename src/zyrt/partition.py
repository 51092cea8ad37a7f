"""detect(): communities of a graph, in the caller's own node labels."""

from __future__ import annotations

import math
import os
import warnings
from collections.abc import Hashable, Iterable, Iterator
from functools import cached_property
from importlib import import_module
from typing import Any, Generic, TypeVar, overload

import numpy as np
import numpy.typing as npt

from .adapters import WeightsIgnoredWarning, index_graph
from .labels import IndexedEdges, as_list
from .limits import check_max_iter, thread_count
from .metrics import modularity
from .native_detector import Assignment, assign, community_sizes
from .node_matching import NodesDiffer, positions_in

Label = TypeVar("Label", bound=Hashable)

# The nodes behind ids 0 .. n-1: an integer array for integer labels, kept as
# an array so that no Python object is made for a node until one is asked for.
NodeLabels = npt.NDArray[Any] | list[Any]


class Partition(Generic[Label]):
    """The communities found in a graph.

    Like the list of sets that networkx's community functions return, a
    Partition has one set of nodes per community: len(partition) communities,
    partition[c] the nodes of community c, and iteration gives the sets.
    Communities are numbered from 0 in the order of their first node.

    labels[i] is the community of nodes[i], the nodes in the graph's own order
    (for pairs and arrays: in order of first appearance); membership maps every
    node to its community in the order in which the detector lists them.
    modularity is Newman's, of the unweighted multigraph as given (NaN without
    edges). Everything but labels and modularity is built on first use.
    """

    def __init__(self, nodes: NodeLabels, assignment: Assignment, modularity: float) -> None:
        labels = np.array(assignment.community, dtype=np.int64)
        labels.flags.writeable = False  # shared by every caller of .labels
        self._nodes = nodes
        self._node_order = np.asarray(assignment.node_order, dtype=np.intp)
        self._labels = labels
        self._community_count = assignment.community_count
        self.modularity = modularity

    @property
    def labels(self) -> npt.NDArray[np.int64]:
        """labels[i]: the community of nodes[i] (read-only)."""
        return self._labels

    @cached_property
    def nodes(self) -> list[Label]:
        """The graph's nodes, in its own order or in order of first appearance."""
        return as_list(self._nodes)

    @cached_property
    def membership(self) -> dict[Label, int]:
        """Node to community, in the order in which the detector lists the
        nodes (by descending node id, for all but the very largest graphs)."""
        order = self._node_order
        return dict(zip(_pick(self._nodes, order), self._labels[order].tolist(), strict=True))

    @cached_property
    def communities(self) -> list[set[Label]]:
        """communities[c]: the set of nodes in community c."""
        order = self._node_order
        by_community = order[np.argsort(self._labels[order], kind="stable")]
        nodes = _pick(self._nodes, by_community)
        bounds = [0, *np.cumsum(self._sizes()).tolist()]
        return [set(nodes[bounds[c] : bounds[c + 1]]) for c in range(self._community_count)]

    @cached_property
    def sizes(self) -> list[int]:
        """sizes[c]: the number of nodes in community c."""
        sizes: list[int] = self._sizes().tolist()
        return sizes

    def _sizes(self) -> npt.NDArray[np.int64]:
        return community_sizes(self._labels)

    def __len__(self) -> int:
        return self._community_count

    def __iter__(self) -> Iterator[set[Label]]:
        return iter(self.communities)

    @overload
    def __getitem__(self, index: int, /) -> set[Label]: ...

    @overload
    def __getitem__(self, index: slice, /) -> list[set[Label]]: ...

    def __getitem__(self, index: int | slice, /) -> set[Label] | list[set[Label]]:
        return self.communities[index]

    def __repr__(self) -> str:
        score = "nan" if math.isnan(self.modularity) else f"{self.modularity:.4f}"
        communities = "1 community" if len(self) == 1 else f"{len(self)} communities"
        return f"<Partition: {len(self._labels)} nodes in {communities}, modularity {score}>"

    def to_pandas(self) -> Any:
        """A pandas DataFrame with the columns node and community, one row per
        node in the order of nodes and labels."""
        pandas = import_module("pandas")

        nodes = self._nodes if isinstance(self._nodes, np.ndarray) else pandas.Series(self._nodes, dtype=object)
        return pandas.DataFrame({"node": nodes, "community": self._labels.copy()})

    def to_networkx(self, graph: Any, attribute: str = "community") -> Any:
        """Sets each node's community as the node attribute of that name on a
        networkx graph with the same nodes, and returns the graph."""
        graph_nodes = list(graph)
        for node, community in zip(graph_nodes, self._communities_of(graph_nodes, "graph"), strict=True):
            graph.nodes[node][attribute] = community
        return graph

    def to_igraph(self, graph: Any) -> Any:
        """The communities as igraph's VertexClustering of an igraph graph with
        the same nodes: vertices are matched by their "name" attribute, or by
        their indices when they have none."""
        igraph = import_module("igraph")
        if "name" in graph.vs.attributes():
            vertices: list[Any] = list(graph.vs["name"])
        else:
            vertices = list(range(graph.vcount()))
        return igraph.VertexClustering(graph, self._communities_of(vertices, "igraph graph"))

    def plot(
        self,
        path: str | os.PathLike[str],
        graph: Any,
        *,
        source: Hashable | None = None,
        target: Hashable | None = None,
    ) -> None:
        """Draws the communities of graph, which must have the partition's
        nodes, to the file path, its format by its extension.

        A path ending in .html gets an interactive view that opens offline:
        the graph coloured by community, or beyond 3000 nodes a map of the
        communities, with a search box and details on hover (needs
        zyrt[view]). Other extensions (.png, .svg, .pdf, ...) get a picture:
        the graph, or beyond 3000 nodes the distribution of community sizes
        (needs zyrt[plot]). graph, source and target are as for detect();
        weights are not drawn.
        """
        from .plot import check_plot_path, draw

        image_format = check_plot_path(os.fspath(path), "Partition.plot")
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", WeightsIgnoredWarning)  # nor drawn
            indexed = index_graph(graph, source, target)
        community = np.array(self._communities_of(indexed.label_list(), "graph"), dtype=np.int64)
        score = "nan" if math.isnan(self.modularity) else f"{self.modularity:.3f}"
        title = f"{len(community)} nodes in {self._community_count} communities, modularity {score}"
        with open(path, "wb") as file:
            draw(file, image_format, title, indexed.edges, community, lambda: indexed.nodes)

    def _communities_of(self, graph_nodes: list[Any], what: str) -> list[int]:
        """The community of each node of a graph, in the graph's order; the
        graph must have exactly this partition's nodes."""
        try:
            positions = positions_in(graph_nodes, self._nodes)
        except NodesDiffer as differ:
            where = "the partition" if differ.only_in_first else f"the {what}"
            raise ValueError(
                f"the {what} does not have the partition's nodes: {differ.node!r} is not in {where}"
            ) from None
        communities: list[int] = (self._labels if positions is None else self._labels[positions]).tolist()
        return communities


def _pick(nodes: NodeLabels, ids: npt.NDArray[np.intp]) -> list[Any]:
    """The labels of the given ids, as Python objects."""
    if isinstance(nodes, np.ndarray):
        picked: list[Any] = nodes[ids].tolist()
        return picked
    return list(map(nodes.__getitem__, ids.tolist()))


@overload
def detect(
    graph: Iterable[tuple[Label, Label]], max_iter: int = 50, *, threads: int | None = None
) -> Partition[Label]: ...


@overload
def detect(
    graph: Any,
    max_iter: int = 50,
    *,
    source: Hashable | None = None,
    target: Hashable | None = None,
    threads: int | None = None,
) -> Partition[Any]: ...


def detect(
    graph: Any,
    max_iter: int = 50,
    *,
    source: Hashable | None = None,
    target: Hashable | None = None,
    threads: int | None = None,
) -> Partition[Any]:
    """Finds the communities of an undirected graph, deterministically.

    graph can be a networkx Graph or MultiGraph (or its edges view), an
    igraph or networkit Graph, a scipy sparse adjacency matrix, a pandas
    DataFrame or pyarrow Table with a row per edge (source and target name its
    endpoint columns), an EdgeList from zyrt.read_edge_list, a numpy array of
    shape (m, 2), or any iterable of pairs of hashable node labels. Graph objects keep their node order and their
    isolated nodes; tables, arrays and pairs number their labels in order of
    first appearance (u1, v1, u2, v2, ...). Repeated pairs and self-loops
    count as edges. Weights are not used: where the input holds any (a
    weight attribute, (u, v, w) triples, further columns, matrix values),
    a WeightsIgnoredWarning says so. max_iter limits the label propagation
    sweeps (0 to 2**31 - 1). threads: how many threads detect (None: all the
    cores the process may use); the result is the same on any number.
    """
    sweeps = check_max_iter(max_iter, "max_iter")
    count = thread_count(threads)
    indexed = index_graph(graph, source, target)
    return partition_of(indexed, sweeps, count)


def partition_of(indexed: IndexedEdges, max_iter: int, threads: int = 1) -> Partition[Any]:
    assignment = assign(indexed.node_count, indexed.edges, max_iter, threads)
    return Partition(indexed.nodes, assignment, modularity(indexed.edges, assignment.community, threads))
