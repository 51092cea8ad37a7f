"""detect(): communities of a graph, in the caller's own node labels."""

from __future__ import annotations

import math
import os
import warnings
from collections.abc import Hashable, Iterable, Iterator
from functools import cached_property
from importlib import import_module
from typing import TYPE_CHECKING, Any, Generic, TypeVar, overload

import numpy as np
import numpy.typing as npt

from .adapters import WeightsIgnoredWarning, index_graph
from .community_figures import CommunityFigures, community_figures
from .labels import IndexedEdges, as_list
from .limits import check_max_iter, thread_count
from .metrics import CommunityCounts, community_counts, modularity_of, same_grouping
from .native_detector import assign, community_count, community_sizes
from .node_matching import NodesDiffer, positions_in
from .relabelling import relabel_after

# The classes of the conversions' results, for type checkers and readers alone.
# Neither library ships type information: to mypy they are Any (and they may
# not be installed at all); checkers that read their sources see the classes.
if TYPE_CHECKING:
    import igraph  # type: ignore[import-untyped, import-not-found, unused-ignore]
    import networkit  # type: ignore[import-untyped, import-not-found, unused-ignore]

Label = TypeVar("Label", bound=Hashable)
# to_networkx returns the graph it is given, of its own class.
Graph = TypeVar("Graph")

# The nodes behind ids 0 .. n-1: an integer array for integer labels, kept as
# an array so that no Python object is made for a node until one is asked for.
NodeLabels = npt.NDArray[Any] | list[Any]


class Partition(Generic[Label]):
    """The communities found in a graph.

    Like the list of sets that networkx's community functions return, a
    Partition has one set of nodes per community: len(partition) communities,
    partition[i] the nodes of the i-th, and iteration gives the sets.
    Communities are numbered from 0 in the order of their first node, and
    listed in the order of their numbers; relabel_like numbers them after an
    earlier partition, which can leave numbers unused.

    labels[i] is the community number of nodes[i], the nodes in the graph's
    own order (for pairs and arrays: in order of first appearance); membership
    maps every node to its community number in the order in which the detector
    lists them. modularity is Newman's, of the unweighted multigraph as given
    (NaN without edges). Everything but labels and modularity is built on
    first use.

    Two partitions are equal when they group the same nodes the same way,
    whatever their numbers, the order of their nodes, or the graph they came
    from: as the sets of their communities' node sets would be. To compare
    the numbers too, compare their membership dicts.
    """

    def __init__(
        self,
        nodes: NodeLabels,
        node_order: npt.NDArray[np.integer[Any]],
        labels: npt.NDArray[np.integer[Any]],
        modularity: float,
        counts: CommunityCounts,
    ) -> None:
        """For the package's own use: detect() and relabel_like() make
        Partitions. counts are indexed like the communities: in the order of
        their numbers."""
        numbers: npt.NDArray[np.int64] = np.array(labels, dtype=np.int64)
        numbers.flags.writeable = False  # shared by every caller of .labels
        self._nodes = nodes
        self._node_order = np.asarray(node_order, dtype=np.intp)
        self._labels = numbers
        self._counts = counts
        self.modularity = modularity

    @property
    def labels(self) -> npt.NDArray[np.int64]:
        """labels[i]: the community number of nodes[i] (read-only)."""
        return self._labels

    @cached_property
    def nodes(self) -> list[Label]:
        """The graph's nodes, in its own order or in order of first appearance."""
        return as_list(self._nodes)

    @cached_property
    def membership(self) -> dict[Label, int]:
        """Node to community number, in the order in which the detector lists
        the nodes (by descending node id, for all but the very largest graphs)."""
        order = self._node_order
        return dict(zip(_pick(self._nodes, order), self._labels[order].tolist(), strict=True))

    @cached_property
    def communities(self) -> list[set[Label]]:
        """The set of nodes of each community, in the order of their numbers."""
        order = self._node_order
        by_community = order[np.argsort(self._positions[order], kind="stable")]
        nodes = _pick(self._nodes, by_community)
        bounds = [0, *np.cumsum(self._sizes()).tolist()]
        return [set(nodes[bounds[c] : bounds[c + 1]]) for c in range(len(self))]

    @cached_property
    def sizes(self) -> list[int]:
        """The number of nodes in each community, in the order of their numbers."""
        sizes: list[int] = self._sizes().tolist()
        return sizes

    @cached_property
    def _numbers(self) -> npt.NDArray[np.int64]:
        """The communities' numbers, in increasing order."""
        if self._dense:
            return np.arange(len(self), dtype=np.int64)
        return np.unique(self._labels)

    @property
    def _dense(self) -> bool:
        """Whether the numbers are 0 .. len(self) - 1, as detection gives them."""
        return len(self._counts.inside) == community_count(self._labels)

    @cached_property
    def _positions(self) -> npt.NDArray[np.int64]:
        """Each node's community by its place in the order of numbers."""
        if self._dense:
            return self._labels
        return np.searchsorted(self._numbers, self._labels).astype(np.int64)

    def _sizes(self) -> npt.NDArray[np.int64]:
        return community_sizes(self._positions)

    def __len__(self) -> int:
        return len(self._counts.inside)

    def __iter__(self) -> Iterator[set[Label]]:
        return iter(self.communities)

    @overload
    def __getitem__(self, index: int, /) -> set[Label]: ...

    @overload
    def __getitem__(self, index: slice, /) -> list[set[Label]]: ...

    def __getitem__(self, index: int | slice, /) -> set[Label] | list[set[Label]]:
        return self.communities[index]

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Partition):
            return NotImplemented
        if self is other:
            return True
        if len(self._labels) != len(other._labels) or len(self) != len(other):
            return False
        try:
            positions = positions_in(self._nodes, other._nodes)
        except NodesDiffer:
            return False
        theirs = other._positions if positions is None else other._positions[positions]
        return same_grouping(self._positions, theirs, len(self))

    def __hash__(self) -> int:
        return self._hash

    @cached_property
    def _hash(self) -> int:
        return hash(frozenset(map(frozenset, self.communities)))

    def __repr__(self) -> str:
        score = "nan" if math.isnan(self.modularity) else f"{self.modularity:.4f}"
        communities = "1 community" if len(self) == 1 else f"{len(self)} communities"
        return f"<Partition: {len(self._labels)} nodes in {communities}, modularity {score}>"

    def _repr_html_(self) -> str:
        """A table of the largest communities, for notebooks."""
        from .partition_html import partition_table

        return partition_table(self._nodes, self._positions, self._figures(), self.modularity)

    def summary(self, *, as_frame: bool = True) -> Any:
        """Figures for each community, one row per community in the order of
        their numbers, indexed by the number (named "community").

        Columns (on the unweighted multigraph as given: a repeated pair counts
        twice, a self-loop is one internal edge and adds 2 to its node's
        degree): size, the nodes; internal_edges, the edges with both ends
        inside; cut_edges, the edges with one end inside; density,
        internal_edges over the pairs of distinct nodes, n (n - 1) / 2 (above
        1 where pairs repeat; NaN for a single node); conductance, cut_edges
        over the smaller of the degree sums inside and outside (NaN where that
        is 0); modularity_share, the community's term of modularity, L / m -
        (D / 2m)^2, which sum to modularity. The counts come from detection,
        so this costs no pass over the graph.

        Returns a pandas DataFrame; with as_frame=False, a dict from column
        name ("community" first) to a numpy array, which needs no pandas.
        Without pandas installed, the DataFrame raises ImportError naming the
        extra to install.
        """
        figures = self._figures()
        if not as_frame:
            return figures.columns()
        try:
            return figures.to_pandas()
        except ImportError:
            raise ImportError(
                "Partition.summary() gives a pandas DataFrame: install pandas (pip install 'zyrt[pandas]'), "
                "or call summary(as_frame=False) for a dict of numpy arrays"
            ) from None

    def _figures(self) -> CommunityFigures:
        return community_figures(self._sizes(), self._counts).renumbered(self._numbers)

    def relabel_like(self, previous: Any) -> Partition[Label]:
        """The same partition, its communities numbered to agree with an
        earlier partition, such as that of the graph's previous version:
        each community takes the number of the earlier community it shares
        the most nodes with, and the rest new numbers, above every earlier
        one. Pairs of communities are matched greedily: the largest overlap
        first; among equal overlaps, the pair whose two communities are
        smaller together, then the lower number here, then the lower earlier
        number. Numbers that no community takes are left unused.

        previous is a Partition, a mapping from node to a community number
        (such as an earlier membership), or a collection of node sets (the
        i-th numbered i). Nodes are matched by label; nodes in one of the two
        only are left out of the matching.
        """
        from .community_forms import earlier_numbers

        earlier_nodes, numbers = earlier_numbers(previous)
        return self._renumbered(relabel_after(self._nodes, self._positions, len(self), earlier_nodes, numbers).number)

    def _renumbered(self, number: npt.NDArray[np.int64]) -> Partition[Label]:
        """This partition with the i-th community (in the order of numbers)
        numbered number[i]."""
        order = np.argsort(number, kind="stable")
        place = np.empty_like(order)
        place[order] = np.arange(len(order))
        counts = self._counts.renumbered(place, len(order))
        return Partition(self._nodes, self._node_order, number[self._positions], self.modularity, counts)

    def to_pandas(self) -> Any:
        """A pandas.DataFrame with the columns node and community, one row per
        node in the order of nodes and labels."""
        pandas = import_module("pandas")

        nodes = self._nodes if isinstance(self._nodes, np.ndarray) else pandas.Series(self._nodes, dtype=object)
        return pandas.DataFrame({"node": nodes, "community": self._labels.copy()})

    def to_networkx(self, graph: Graph, attribute: str = "community") -> Graph:
        """Sets each node's community number as the node attribute of that
        name on a networkx graph with the same nodes, and returns that graph
        (the same object, of its own class)."""
        networkx_graph: Any = graph
        graph_nodes = list(networkx_graph)
        for node, community in zip(graph_nodes, self._communities_of(graph_nodes, "graph"), strict=True):
            networkx_graph.nodes[node][attribute] = community
        return graph

    def to_igraph(self, graph: igraph.Graph) -> igraph.VertexClustering:
        """The communities as an igraph.VertexClustering of an igraph graph
        with the same nodes: vertices are matched by their "name" attribute,
        or by their indices when they have none. Its membership holds the
        community numbers, so numbers that relabel_like left unused are empty
        clusters there."""
        library = import_module("igraph")
        if "name" in graph.vs.attributes():
            vertices: list[Any] = list(graph.vs["name"])
        else:
            vertices = list(range(graph.vcount()))
        clustering: igraph.VertexClustering = library.VertexClustering(
            graph, self._communities_of(vertices, "igraph graph")
        )
        return clustering

    def to_networkit(self, graph: networkit.Graph | None = None) -> networkit.structures.Partition:
        """The communities as a networkit.structures.Partition, its subset ids
        the community numbers.

        With a networkit Graph, element v is the graph's node v, which must be
        a node of this partition (a partition of that graph, or of any input
        labelled by the same node ids); ids the graph has removed belong to no
        subset. Without one, element i is nodes[i]: the numbering that
        networkit's converters (networkit.nxadapter.nx2nk) give the nodes of
        the networkx graph this partition was found in.
        """
        structures = import_module("networkit").structures
        partition: networkit.structures.Partition
        if graph is None:
            partition = structures.Partition(len(self._labels), self._labels.tolist())
            return partition
        node_ids = list(graph.iterNodes())
        communities = self._communities_of(node_ids, "networkit graph")
        if len(node_ids) == graph.upperNodeIdBound():
            partition = structures.Partition(len(node_ids), communities)
            return partition
        partition = structures.Partition(graph.upperNodeIdBound())
        partition.setUpperBound(max(communities, default=-1) + 1)
        for node, community in zip(node_ids, communities, strict=True):
            partition[node] = community
        return partition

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
        numbers = np.array(self._communities_of(indexed.label_list(), "graph"), dtype=np.int64)
        community = np.searchsorted(self._numbers, numbers).astype(np.int64)  # 0 .. len(self) - 1
        score = "nan" if math.isnan(self.modularity) else f"{self.modularity:.3f}"
        title = f"{len(community)} nodes in {len(self)} communities, modularity {score}"
        with open(path, "wb") as file:
            draw(file, image_format, title, indexed.edges, community, lambda: indexed.nodes, self._numbers)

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
    igraph or networkit Graph, a scipy sparse adjacency matrix, a table with
    a row per edge (source and target name its endpoint columns): a pandas or
    polars DataFrame, a pyarrow Table, or any table with Arrow's C stream
    interface or the dataframe interchange protocol; an EdgeList from
    zyrt.read_edge_list, a numpy array of shape (m, 2), or any iterable of
    pairs of hashable node labels. Graph objects keep their node order and their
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
    counts = community_counts(indexed.edges, assignment.community, threads)
    return Partition(indexed.nodes, assignment.node_order, assignment.community, modularity_of(counts), counts)
