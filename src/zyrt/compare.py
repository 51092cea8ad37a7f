"""How well two partitions of the same nodes agree, matching nodes by label.

Two results for the same graph list their nodes in different orders when the
graph came in different forms (a networkx graph, its edge list, a file), so
their labels or membership values cannot be compared position by position.
"""

from __future__ import annotations

from collections.abc import Callable
from typing import Any, Literal

import numpy as np

from .community_forms import Communities, graph_nodes, nodes_and_communities
from .metrics import Labelling, adjusted_rand_index, normalized_mutual_information
from .node_matching import Nodes, NodesDiffer, positions_in

_MEASURES: dict[str, Callable[[Labelling, Labelling], float]] = {
    "nmi": normalized_mutual_information,
    "ari": adjusted_rand_index,
}


def compare(
    first: Communities,
    second: Communities,
    method: Literal["nmi", "ari"] = "nmi",
    *,
    graph: Any = None,
    nodes: Nodes | None = None,
) -> float:
    """The agreement of two partitions of the same nodes: "nmi", normalised
    mutual information (1 for the same partition, 0 for independent ones), or
    "ari", the adjusted Rand index (1 for the same, about 0 for chance).

    Each partition is a Partition, a mapping from node to community (such as
    membership, or known groups like zyrt.karate_club().factions), a
    collection of node sets (networkx's community functions give these),
    igraph's VertexClustering, or a membership list: the community of each
    node by its position in the graph's node order (igraph's membership), for
    which give the graph (in any form detect() takes) or its nodes in that
    order. Nodes are matched by label, whatever order each lists them in;
    both must have the same nodes.
    """
    measure = _MEASURES.get(method)
    if measure is None:
        raise ValueError(f"method must be 'nmi' or 'ari', not {method!r}")
    if graph is not None:
        if nodes is not None:
            raise TypeError("pass the graph or its nodes, not both")
        nodes = graph_nodes(graph)
    first_nodes, first_groups = nodes_and_communities(first, nodes)
    second_nodes, second_groups = nodes_and_communities(second, nodes)
    if len(first_nodes) == 0 and len(second_nodes) == 0:
        raise ValueError("the partitions have no nodes to compare")
    return measure(first_groups, _aligned(first_nodes, second_nodes, second_groups))


def _aligned(first_nodes: Labelling, second_nodes: Labelling, second_groups: Labelling) -> Labelling:
    """second_groups, reordered to follow first_nodes."""
    try:
        positions = positions_in(first_nodes, second_nodes)
    except NodesDiffer as differ:
        side = "first" if differ.only_in_first else "second"
        raise ValueError(f"the partitions have different nodes: {differ.node!r} is only in the {side}") from None
    if positions is None:
        return second_groups
    if isinstance(second_groups, np.ndarray):
        return second_groups[positions]
    return [second_groups[index] for index in positions.tolist()]
