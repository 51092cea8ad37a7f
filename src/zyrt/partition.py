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
    """The communities found in a graph, in the graph's own node labels.

    Like the list of sets that networkx's community functions return, a
    Partition has one set of nodes per community: ``len(partition)``
    communities, ``partition[c]`` the nodes of community ``c``, and iteration
    gives the sets. Communities are numbered from 0 in the order of their
    first node. `detect` makes partitions; there is no need to make one.

    Everything but `labels` and `modularity` is built on first use, so that
    on a large graph `labels` costs nothing extra.

    Examples
    --------
    >>> partition = zyrt.detect([("a", "b"), ("b", "c"), ("c", "a"), ("c", "d")])
    >>> partition
    <Partition: 4 nodes in 1 community, modularity 0.0000>
    >>> len(partition), partition[0] == {"a", "b", "c", "d"}
    (1, True)
    >>> [sorted(community) for community in partition]
    [['a', 'b', 'c', 'd']]
    """

    def __init__(self, nodes: NodeLabels, assignment: Assignment, modularity: float) -> None:
        labels = np.array(assignment.community, dtype=np.int64)
        labels.flags.writeable = False  # shared by every caller of .labels
        self._nodes = nodes
        self._node_order = np.asarray(assignment.node_order, dtype=np.intp)
        self._labels = labels
        self._community_count = assignment.community_count
        self._modularity = modularity

    @property
    def modularity(self) -> float:
        """Newman's modularity of the partition, on the unweighted multigraph
        as given.

        Q is the sum over communities c of L_c / m - (D_c / 2m)^2, where m is
        the number of edges, L_c the number of edges inside c and D_c the
        total degree of its nodes: a repeated pair counts as often as it
        appears, and a self-loop adds 2 to its node's degree (networkx counts
        the same way). NaN for a graph without edges.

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
        """``labels[i]`` is the community of ``nodes[i]``.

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
        """``communities[c]`` is the set of nodes in community ``c``.

        The list that networkx's community functions return; iterating over
        the partition and indexing it give the same sets.

        Returns
        -------
        list of set
            One set per community, numbered in the order of their first node;
            built on first use.

        Examples
        --------
        >>> zyrt.detect([("a", "b"), ("c", "d")]).communities == [{"a", "b"}, {"c", "d"}]
        True
        """
        order = self._node_order
        by_community = order[np.argsort(self._labels[order], kind="stable")]
        nodes = _pick(self._nodes, by_community)
        bounds = [0, *np.cumsum(self._sizes()).tolist()]
        return [set(nodes[bounds[c] : bounds[c + 1]]) for c in range(self._community_count)]

    @cached_property
    def sizes(self) -> list[int]:
        """``sizes[c]`` is the number of nodes in community ``c``.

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
        score = "nan" if math.isnan(self._modularity) else f"{self._modularity:.4f}"
        communities = "1 community" if len(self) == 1 else f"{len(self)} communities"
        return f"<Partition: {len(self._labels)} nodes in {communities}, modularity {score}>"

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

    def to_networkx(self, graph: Any, attribute: str = "community") -> Any:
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
        graph_nodes = list(graph)
        for node, community in zip(graph_nodes, self._communities_of(graph_nodes, "graph"), strict=True):
            graph.nodes[node][attribute] = community
        return graph

    def to_igraph(self, graph: Any) -> Any:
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
            The clustering of ``graph`` by this partition's communities.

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
        community = np.array(self._communities_of(indexed.label_list(), "graph"), dtype=np.int64)
        score = "nan" if math.isnan(self._modularity) else f"{self._modularity:.3f}"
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

    The same graph, given in the same form and order, always gives the same
    partition, on any number of threads: the result is exactly what
    ``_zyrt_core`` returns for those node ids and that edge order.

    Parameters
    ----------
    graph : object
        A networkx ``Graph`` or ``MultiGraph`` (or its ``edges`` view), an
        igraph or networkit ``Graph``, a scipy sparse adjacency matrix
        (symmetric; one edge per stored entry on or above the diagonal), a
        pandas ``DataFrame`` or pyarrow ``Table`` with a row per edge, an
        `EdgeList` from `read_edge_list`, a numpy array of shape (m, 2), or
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

    Returns
    -------
    Partition
        The communities, in the graph's own node labels.

    Raises
    ------
    TypeError
        A graph of a kind that detect does not take, or a set of edges
        (which has no order).
    ValueError
        Input that would be misread: an array of another shape, a missing
        label (None, NaN), a masked entry, a directed graph, an asymmetric
        matrix, a partly named igraph graph, or ``max_iter`` or ``threads``
        out of range. The message says what to pass instead.

    Warns
    -----
    WeightsIgnoredWarning
        The input holds weights or other values beside the endpoints (a
        ``weight`` attribute, (u, v, w) triples, further columns, matrix
        values other than 1), which are not used.

    See Also
    --------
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
    """
    sweeps = check_max_iter(max_iter, "max_iter")
    count = thread_count(threads)
    indexed = index_graph(graph, source, target)
    return partition_of(indexed, sweeps, count)


def partition_of(indexed: IndexedEdges, max_iter: int, threads: int = 1) -> Partition[Any]:
    assignment = assign(indexed.node_count, indexed.edges, max_iter, threads)
    return Partition(indexed.nodes, assignment, modularity(indexed.edges, assignment.community, threads))
