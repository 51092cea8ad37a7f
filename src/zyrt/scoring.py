"""zyrt.modularity(): how good any partition of a graph is, in whatever form
the graph and the partition come."""

from __future__ import annotations

from collections.abc import Hashable
from typing import Any

from .adapters import index_graph
from .community_forms import Communities, nodes_and_communities
from .metrics import group_numbers
from .metrics import modularity as modularity_of_ids
from .node_matching import NodesDiffer, positions_in


def modularity(
    graph: Any, communities: Communities, *, source: Hashable | None = None, target: Hashable | None = None
) -> float:
    """Newman's modularity of a partition of graph, as Partition.modularity
    gives it for zyrt's own: of the unweighted multigraph as given (a
    repeated pair counts twice, a self-loop adds 2 to its node's degree);
    NaN without edges.

    graph is in any form detect() takes (source and target name a table's
    endpoint columns); communities in any form compare() takes: a Partition,
    a mapping from node to community, a collection of node sets (as networkx's
    community functions give), igraph's VertexClustering, or a membership list
    in the graph's node order (as igraph's membership). Every node of the
    graph must be in exactly one community, and every node of the communities
    in the graph.
    """
    indexed = index_graph(graph, source, target)
    nodes, groups = nodes_and_communities(communities, indexed.nodes)
    try:
        positions = positions_in(indexed.nodes, nodes)
    except NodesDiffer as differ:
        where = "the communities" if differ.only_in_first else "the graph"
        raise ValueError(f"the communities do not have the graph's nodes: {differ.node!r} is not in {where}") from None
    numbers = group_numbers(groups)
    community = numbers if positions is None else numbers[positions]
    return modularity_of_ids(indexed.edges, community)
