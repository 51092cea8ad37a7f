"""zyrt.modularity(): how good any partition of a graph is, in whatever form
the graph and the partition come."""

from __future__ import annotations

from collections.abc import Hashable
from typing import Any

from ..metrics import group_numbers
from ..metrics import modularity as modularity_of_ids
from .adapters import index_graph
from .community_forms import Communities, nodes_and_communities
from .node_matching import NodesDiffer, positions_in


def modularity(
    graph: Any,
    communities: Communities,
    *,
    source: Hashable | None = None,
    target: Hashable | None = None,
    weight: Hashable | None = None,
) -> float:
    """Newman's modularity of any partition of a graph.

    The same figure as `Partition.modularity` gives for zyrt's own: of the
    unweighted multigraph as given (a repeated pair counts twice, a self-loop
    adds 2 to its node's degree), so that other tools' partitions can be
    scored the same way; with ``weight``, of the graph whose pairs repeat as
    often as their whole-number weights say, as `detect` reads them (which is
    networkx's weighted modularity).

    Parameters
    ----------
    graph : object
        The graph, in any form `detect` takes.
    communities : Partition, mapping, collection of sets or membership list
        In any form `compare` takes: a `Partition`, a mapping from node to
        community, a collection of node sets (as networkx's community
        functions give), igraph's ``VertexClustering``, or a membership list
        in the graph's node order (as igraph's ``membership``). Every node of
        the graph must be in exactly one community, and every node of the
        communities in the graph.
    source, target : hashable, optional
        A table's endpoint columns, as for `detect`.
    weight : hashable or True, optional
        The edges' whole-number weights, as for `detect`.

    Returns
    -------
    float
        Between -0.5 and 1; NaN for a graph without edges.

    Raises
    ------
    ValueError
        Communities without one of the graph's nodes or with a node the graph
        lacks (the message names it), a node in two communities, a membership
        list of another length, or a graph that `detect` would refuse.
    TypeError
        Something that is not a partition, or a graph of a kind that `detect`
        does not take.

    Examples
    --------
    >>> triangles = [(0, 1), (1, 2), (2, 0), (3, 4), (4, 5), (5, 3), (2, 3)]
    >>> round(zyrt.modularity(triangles, [{0, 1, 2}, {3, 4, 5}]), 4)
    0.3571
    >>> round(zyrt.modularity(triangles, [0, 0, 0, 1, 1, 1]), 4)
    0.3571
    >>> zyrt.modularity(triangles, {node: 0 for node in range(6)})
    0.0
    >>> round(zyrt.modularity([(0, 1, 3), (1, 2, 1), (2, 0, 1)], [{0, 1}, {2}], weight=True), 4)
    -0.08
    """
    indexed = index_graph(graph, source, target, weight)
    nodes, groups = nodes_and_communities(communities, indexed.nodes)
    try:
        positions = positions_in(indexed.nodes, nodes)
    except NodesDiffer as differ:
        where = "the communities" if differ.only_in_first else "the graph"
        raise ValueError(f"the communities do not have the graph's nodes: {differ.node!r} is not in {where}") from None
    numbers = group_numbers(groups)
    community = numbers if positions is None else numbers[positions]
    return modularity_of_ids(indexed.edges, community)
