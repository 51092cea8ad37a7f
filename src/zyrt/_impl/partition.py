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

from ..metrics import CommunityCounts, modularity_of, same_grouping
from . import public
from .adapters import WeightsIgnoredWarning, index_graph
from .community_figures import CommunityFigures, community_figures
from .labels import IndexedEdges, as_list
from .limits import check_max_iter, thread_count
from .native_detector import build_model, community_count, community_sizes, detect_communities, model_counts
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


@public
class Partition(Generic[Label]):
    """The communities found in a graph, in the graph's own node labels.

    Like the list of sets that networkx's community functions return, a
    Partition has one set of nodes per community: ``len(partition)``
    communities, ``partition[i]`` the nodes of the i-th, and iteration gives
    the sets. Communities are numbered from 0 in the order of their first
    node, and listed in the order of their numbers; `relabel_like` numbers
    them after an earlier partition, which can leave numbers unused. `detect`
    makes partitions; there is no need to make one.

    Everything but `labels` and `modularity` is built on first use, so that
    on a large graph `labels` costs nothing extra.

    Two partitions are equal when they group the same nodes the same way,
    whatever their numbers, the order of their nodes, or the graph they came
    from: as the sets of their communities' node sets would be. Equal
    partitions hash alike. To compare the numbers too, compare their
    `membership` dicts.

    Examples
    --------
    >>> partition = zyrt.detect([("a", "b"), ("b", "c"), ("c", "a"), ("c", "d")])
    >>> partition
    <Partition: 4 nodes in 1 community, modularity 0.0000>
    >>> len(partition), partition[0] == {"a", "b", "c", "d"}
    (1, True)
    >>> [sorted(community) for community in partition]
    [['a', 'b', 'c', 'd']]

    The same grouping, found in another form of the graph, is equal:

    >>> zyrt.detect([("x", "y"), ("a", "b")]) == zyrt.detect([("b", "a"), ("y", "x")])
    True
    >>> len({zyrt.detect([("x", "y"), ("a", "b")]), zyrt.detect([("b", "a"), ("y", "x")])})
    1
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
        self._modularity = modularity

    @property
    def modularity(self) -> float:
        """Newman's modularity of the partition, on the multigraph as given
        (detected with ``weight=``, on the graph whose pairs repeat as often
        as their weights say: networkx's weighted modularity).

        Q is the sum over communities c of L_c / m - (D_c / 2m)^2, where m is
        the number of edges, L_c the number of edges inside c and D_c the
        total degree of its nodes: a repeated pair counts as often as it
        appears, and a self-loop adds 2 to its node's degree (networkx counts
        the same way). NaN for a graph without edges. `zyrt.modularity` gives
        the same for any partition of a graph.

        Returns
        -------
        float
            Between -0.5 and 1; NaN without edges.

        Examples
        --------
        >>> triangles = [(0, 1), (1, 2), (2, 0), (3, 4), (4, 5), (5, 3), (2, 3)]
        >>> round(zyrt.detect(triangles).modularity, 4)
        0.3571
        >>> zyrt.detect([(1, 2)], max_iter=0).modularity
        -0.5
        """
        return self._modularity

    @property
    def labels(self) -> npt.NDArray[np.int64]:
        """``labels[i]`` is the community number of ``nodes[i]``.

        The same order as `nodes`, like igraph's ``membership`` and
        scikit-network's ``labels_``. No Python object is made per node.

        Returns
        -------
        numpy.ndarray of int64
            One community number per node; read-only, shared by every call.

        Examples
        --------
        >>> partition = zyrt.detect([("a", "b"), ("b", "c"), ("x", "y")])
        >>> partition.labels
        array([0, 0, 0, 1, 1])
        >>> partition.labels.flags.writeable
        False
        """
        return self._labels

    @cached_property
    def nodes(self) -> list[Label]:
        """The graph's nodes, in the order of `labels`.

        Graph objects (networkx, igraph, networkit, scipy) keep their own node
        order, isolated nodes included; tables, arrays, pairs and an
        `EdgeList` list their nodes in order of first appearance (u1, v1, u2,
        v2, ...).

        Returns
        -------
        list
            The node labels, as Python objects; built on first use.

        Examples
        --------
        >>> zyrt.detect([("b", "a"), ("a", "c")]).nodes
        ['b', 'a', 'c']
        """
        return as_list(self._nodes)

    @cached_property
    def membership(self) -> dict[Label, int]:
        """Node to community, in the order in which the detector lists the
        nodes.

        That order is by descending node id (numbering the nodes as `nodes`
        lists them), for all but the very largest graphs: the same order in
        which ``_zyrt_core``'s ``fit_predict`` gives its keys.

        Returns
        -------
        dict
            ``{node: community}``; built on first use.

        Examples
        --------
        >>> zyrt.detect([("a", "b"), ("c", "d")]).membership
        {'d': 1, 'c': 1, 'b': 0, 'a': 0}
        """
        order = self._node_order
        return dict(zip(_pick(self._nodes, order), self._labels[order].tolist(), strict=True))

    @cached_property
    def communities(self) -> list[set[Label]]:
        """The set of nodes of each community, in the order of their numbers.

        The list that networkx's community functions return; iterating over
        the partition and indexing it give the same sets. After `relabel_like`
        the i-th set is that of the i-th smallest number, not of number i.

        Returns
        -------
        list of set
            One set per community; built on first use.

        Examples
        --------
        >>> zyrt.detect([("a", "b"), ("c", "d")]).communities == [{"a", "b"}, {"c", "d"}]
        True
        """
        order = self._node_order
        by_community = order[np.argsort(self._positions[order], kind="stable")]
        nodes = _pick(self._nodes, by_community)
        bounds = [0, *np.cumsum(self._sizes()).tolist()]
        return [set(nodes[bounds[c] : bounds[c + 1]]) for c in range(len(self))]

    @cached_property
    def sizes(self) -> list[int]:
        """The number of nodes in each community, in the order of their
        numbers.

        Returns
        -------
        list of int
            Built on first use, without making the sets of `communities`.

        Examples
        --------
        >>> zyrt.detect([("a", "b"), ("b", "c"), ("x", "y")]).sizes
        [3, 2]
        """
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
        """Whether two partitions group the same nodes the same way.

        Whatever their community numbers, the order of their nodes, or the
        graph they came from: as the sets of their communities' node sets
        would be. Equal partitions hash alike.

        Parameters
        ----------
        other : object
            Another `Partition`; anything else is not equal.

        Returns
        -------
        bool

        Examples
        --------
        >>> first = zyrt.detect([("a", "b"), ("c", "d")])
        >>> first == zyrt.detect([("d", "c"), ("b", "a")])
        True
        >>> first.membership == zyrt.detect([("d", "c"), ("b", "a")]).membership
        False
        >>> first == zyrt.detect([("a", "c"), ("b", "d")])
        False
        """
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
        their numbers.

        The figures are of the unweighted multigraph as given: a repeated pair
        counts twice, a self-loop is one internal edge and adds 2 to its
        node's degree. The counts come from detection, so this costs no pass
        over the graph.

        Parameters
        ----------
        as_frame : bool, optional
            True (the default): a pandas DataFrame. False: a dict of numpy
            arrays, which needs no pandas.

        Returns
        -------
        pandas.DataFrame or dict of numpy.ndarray
            Indexed by the community number (named ``community``; with
            ``as_frame=False`` the first entry of the dict), with the columns:

            ``size``
                The community's nodes.
            ``internal_edges``
                The edges with both ends inside.
            ``cut_edges``
                The edges with one end inside.
            ``density``
                ``internal_edges`` over the pairs of distinct nodes,
                n (n - 1) / 2: above 1 where pairs repeat, NaN for a single
                node.
            ``conductance``
                ``cut_edges`` over the smaller of the degree sums inside and
                outside; NaN where that is 0.
            ``modularity_share``
                The community's term of `modularity`, L / m - (D / 2m)^2;
                the shares sum to the modularity.

        Raises
        ------
        ImportError
            A DataFrame without pandas installed (``pip install
            'zyrt[pandas]'``); the message names ``as_frame=False``.

        See Also
        --------
        zyrt.modularity : the modularity of any partition of a graph.

        Examples
        --------
        >>> triangles = [(0, 1), (1, 2), (2, 0), (3, 4), (4, 5), (5, 3), (2, 3)]
        >>> zyrt.detect(triangles).summary()[["size", "internal_edges", "cut_edges", "density"]]
        ... # doctest: +NORMALIZE_WHITESPACE
                   size  internal_edges  cut_edges  density
        community
        0             3               3          1      1.0
        1             3               3          1      1.0
        >>> figures = zyrt.detect(triangles).summary(as_frame=False)
        >>> list(figures)
        ['community', 'size', 'internal_edges', 'cut_edges', 'density', 'conductance', 'modularity_share']
        >>> round(float(figures["modularity_share"].sum()), 4)
        0.3571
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
        earlier partition, such as that of the graph's previous version.

        Each community takes the number of the earlier community it shares
        the most nodes with, and the rest new numbers, above every earlier
        one. Pairs of communities are matched greedily: the largest overlap
        first; among equal overlaps, the pair whose two communities are
        smaller together, then the lower number here, then the lower earlier
        number. Numbers that no community takes are left unused. The result
        equals this partition (the same grouping), with other numbers.

        Parameters
        ----------
        previous : Partition, mapping or collection of sets
            A `Partition`, a mapping from node to a community number (such as
            an earlier `membership`), or a collection of node sets (the i-th
            numbered i). Nodes are matched by label; nodes in one of the two
            only are left out of the matching.

        Returns
        -------
        Partition
            The same grouping, renumbered; this partition is unchanged.

        Raises
        ------
        ValueError
            Earlier community numbers that are not whole numbers from 0 to
            2**63 - 1, a node in two earlier communities, or a membership
            list (which does not say which node each position is).
        TypeError
            Something that is not a partition.

        Examples
        --------
        >>> before = zyrt.detect([("a", "b"), ("c", "d")])
        >>> before.membership
        {'d': 1, 'c': 1, 'b': 0, 'a': 0}
        >>> after = zyrt.detect([("c", "d"), ("a", "b"), ("e", "f")])
        >>> after.membership
        {'f': 2, 'e': 2, 'b': 1, 'a': 1, 'd': 0, 'c': 0}
        >>> after.relabel_like(before).membership
        {'f': 2, 'e': 2, 'b': 0, 'a': 0, 'd': 1, 'c': 1}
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
        """The partition as a pandas DataFrame.

        Returns
        -------
        pandas.DataFrame
            The columns ``node`` and ``community``, one row per node in the
            order of `nodes` and `labels`.

        Raises
        ------
        ImportError
            Without pandas (``pip install 'zyrt[pandas]'``).

        Examples
        --------
        >>> zyrt.detect([("a", "b"), ("c", "d")]).to_pandas()
          node  community
        0    a          0
        1    b          0
        2    c          1
        3    d          1
        """
        pandas = import_module("pandas")

        nodes = self._nodes if isinstance(self._nodes, np.ndarray) else pandas.Series(self._nodes, dtype=object)
        return pandas.DataFrame({"node": nodes, "community": self._labels.copy()})

    def to_networkx(self, graph: Graph, attribute: str = "community") -> Graph:
        """Sets each node's community as a node attribute of a networkx graph.

        Parameters
        ----------
        graph : networkx.Graph
            A graph with exactly the partition's nodes (any networkx graph
            class); it is changed in place.
        attribute : str, optional
            The name of the node attribute, ``"community"`` by default.

        Returns
        -------
        networkx.Graph
            The same graph.

        Raises
        ------
        ValueError
            The graph does not have the partition's nodes (the message names
            one node that is in one and not the other).

        Examples
        --------
        >>> import networkx as nx
        >>> graph = nx.Graph([("a", "b"), ("c", "d")])
        >>> zyrt.detect(graph).to_networkx(graph).nodes["c"]
        {'community': 1}
        """
        networkx_graph: Any = graph
        graph_nodes = list(networkx_graph)
        for node, community in zip(graph_nodes, self._communities_of(graph_nodes, "graph"), strict=True):
            networkx_graph.nodes[node][attribute] = community
        return graph

    def to_igraph(self, graph: igraph.Graph) -> igraph.VertexClustering:
        """The communities as igraph's ``VertexClustering`` of a graph.

        Parameters
        ----------
        graph : igraph.Graph
            A graph with exactly the partition's nodes: its vertices are
            matched by their ``"name"`` attribute, or by their indices when
            they have none.

        Returns
        -------
        igraph.VertexClustering
            The clustering of ``graph`` by this partition's communities. Its
            membership holds the community numbers, so numbers that
            `relabel_like` left unused are empty clusters there.

        Raises
        ------
        ValueError
            The graph does not have the partition's nodes.

        Examples
        --------
        >>> import igraph
        >>> graph = igraph.Graph([(0, 1), (2, 3)])
        >>> zyrt.detect(graph).to_igraph(graph).membership
        [0, 0, 1, 1]
        """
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
        """The communities as a networkit ``Partition``, its subset ids the
        community numbers.

        Parameters
        ----------
        graph : networkit.Graph, optional
            With a graph, element v is the graph's node v, which must be a
            node of this partition (a partition of that graph, or of any input
            labelled by the same node ids); ids the graph has removed belong
            to no subset. Without one, element i is ``nodes[i]``: the
            numbering that networkit's converters
            (``networkit.nxadapter.nx2nk``) give the nodes of the networkx
            graph this partition was found in.

        Returns
        -------
        networkit.structures.Partition
            One subset per community.

        Raises
        ------
        ValueError
            The graph does not have the partition's nodes.
        ImportError
            Without networkit (``pip install 'zyrt[networkit]'``).

        Examples
        --------
        >>> import networkit
        >>> graph = networkit.Graph(4)
        >>> for u, v in [(0, 1), (2, 3)]:
        ...     graph.addEdge(u, v)
        True
        True
        >>> zyrt.detect(graph).to_networkit(graph).getVector()
        [0, 0, 1, 1]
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
        """Draws the communities of a graph to a file, its format by its
        extension.

        A path ending in ``.html`` gets an interactive view that opens
        offline: the graph coloured by community, or beyond 3000 nodes a map
        of the communities, with a search box and details on hover (needs
        ``zyrt[view]``). Other extensions (``.png``, ``.svg``, ``.pdf``, ...)
        get a picture: the graph, or beyond 3000 nodes the distribution of
        community sizes (needs ``zyrt[plot]``). Weights are not drawn.

        Parameters
        ----------
        path : str or os.PathLike
            The file to write.
        graph : object
            The graph, in any form that `detect` takes, with exactly the
            partition's nodes.
        source, target : hashable, optional
            A table's endpoint columns, as for `detect`.

        Returns
        -------
        None

        Raises
        ------
        ValueError
            An extension that names no picture format, or a graph without the
            partition's nodes.
        ImportError
            Without matplotlib (pictures) or bokeh (``.html``).

        Examples
        --------
        >>> edges = [("a", "b"), ("b", "c"), ("x", "y")]
        >>> zyrt.detect(edges).plot(tmp / "communities.html", edges)
        >>> (tmp / "communities.html").read_text().startswith("<!DOCTYPE html>")
        True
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
    graph: Iterable[tuple[Label, Label]], max_iter: int = 50, *, threads: int | None = None, weight: None = None
) -> Partition[Label]: ...


@overload
def detect(
    graph: Any,
    max_iter: int = 50,
    *,
    source: Hashable | None = None,
    target: Hashable | None = None,
    threads: int | None = None,
    weight: Hashable | None = None,
) -> Partition[Any]: ...


def detect(
    graph: Any,
    max_iter: int = 50,
    *,
    source: Hashable | None = None,
    target: Hashable | None = None,
    threads: int | None = None,
    weight: Hashable | None = None,
) -> Partition[Any]:
    """Finds the communities of an undirected graph, deterministically.

    The same graph, given in the same form and order, always gives the same
    partition, on any number of threads: the result is exactly what
    ``_zyrt_core`` returns for those node ids and that edge order.

    Parameters
    ----------
    graph : object
        A networkx ``Graph`` or ``MultiGraph`` (or its ``edges`` view), an
        igraph or networkit ``Graph``, a scipy sparse adjacency matrix
        (symmetric; one edge per stored entry on or above the diagonal), a
        table with a row per edge (a pandas or polars ``DataFrame``, a
        pyarrow ``Table``, or any table with Arrow's C stream interface or the
        dataframe interchange protocol), an `EdgeList` from `read_edge_list`, a numpy array of shape (m, 2), or
        any iterable of pairs of hashable node labels. Graph objects keep
        their node order and their isolated nodes; tables, arrays and pairs
        number their labels in order of first appearance (u1, v1, u2, v2,
        ...). Repeated pairs and self-loops count as edges; directed graphs
        are refused.
    max_iter : int, optional
        At most this many label propagation sweeps, 0 to 2**31 - 1 (default
        50); 0 gives the seed communities alone.
    source, target : hashable, optional
        A table's endpoint columns. By default the columns ``source`` and
        ``target``, or the two columns of a two-column table.
    threads : int, optional
        How many threads detect (None, the default: all the cores the process
        may use). The result is the same on any number.
    weight : hashable or True, optional
        Use the edges' whole-number weights: a networkx or igraph edge
        attribute, or a table's column, by name (a networkx edge without
        the attribute weighs 1); ``True`` (or any name) for inputs whose
        weights have no name: a weighted networkit graph, a scipy matrix's
        values, the third value of ``(u, v, w)`` triples, the third column
        of an (m, 3) array, an `EdgeList` read with ``weights=True``. A pair of weight w counts as w parallel edges in
        its place in the edge order, so the result is exactly that of the
        graph with each pair repeated w times; a pair of weight 0 is left
        out, but its endpoints stay nodes. Booleans count as 0 and 1. None
        (the default): the edges as they are, each once.

    Returns
    -------
    Partition
        The communities, in the graph's own node labels.

    Raises
    ------
    TypeError
        A graph of a kind that detect does not take, a set of edges (which
        has no order), or ``weight=True`` where the weights have a name
        (networkx, igraph, tables).
    ValueError
        Input that would be misread: an array of another shape, a missing
        label (None, NaN), a masked entry, a directed graph, an asymmetric
        matrix, a partly named igraph graph, or ``max_iter`` or ``threads``
        out of range. The message says what to pass instead. With ``weight``:
        a weight that is negative, fractional, NaN, infinite or not a
        number, weights that sum to more than 2**31 - 1 edges, a column or
        igraph attribute that does not exist, or pairs without weights.

    Warns
    -----
    WeightsIgnoredWarning
        The input holds weights or other values beside the endpoints (a
        ``weight`` attribute, (u, v, w) triples, further columns, matrix
        values other than 1), which are not used: ``weight=`` uses them.

    See Also
    --------
    detect_groups : one graph per group of rows of an edge table.
    compare : how well two partitions agree.
    read_edge_list : a graph file, to pass here.

    Examples
    --------
    >>> result = zyrt.detect([("alice", "bob"), ("alice", "carol"), ("bob", "carol"),
    ...                       ("carol", "dave"), ("dave", "erin"), ("dave", "frank"), ("erin", "frank")])
    >>> result
    <Partition: 6 nodes in 2 communities, modularity 0.3571>
    >>> [sorted(community) for community in result]
    [['alice', 'bob', 'carol'], ['dave', 'erin', 'frank']]

    A numpy array of node ids, on two threads:

    >>> import numpy as np
    >>> zyrt.detect(np.array([[0, 1], [1, 2], [3, 4]], dtype=np.int32), threads=2).labels
    array([0, 0, 0, 1, 1])

    Weighted edges, as (u, v, w) triples: the pair (c, d) of weight 3 counts
    as three edges, and the pair (b, c) of weight 0 is left out:

    >>> weighted = zyrt.detect([("a", "b", 2), ("b", "c", 0), ("c", "d", 3), ("a", "d", 1)], weight=True)
    >>> weighted.membership
    {'d': 1, 'c': 1, 'b': 0, 'a': 0}
    """
    sweeps = check_max_iter(max_iter, "max_iter")
    count = thread_count(threads)
    # Handed on, not held here: partition_of lets the numbered edges go.
    return partition_of(index_graph(graph, source, target, weight), sweeps, count)


def partition_of(indexed: IndexedEdges, max_iter: int, threads: int = 1) -> Partition[Any]:
    """The partition detected in the graph. Once the model is built, the
    edges' ids (as large as the model's own ids) are let go, unless the
    caller holds them still: detection runs without them, and modularity's
    counts come from the model."""
    nodes = indexed.nodes
    model = build_model(indexed.node_count, indexed.edges, threads)
    del indexed
    assignment = detect_communities(model, max_iter, threads)
    counts = model_counts(model, assignment.community, threads)
    return Partition(nodes, assignment.node_order, assignment.community, modularity_of(counts), counts)
