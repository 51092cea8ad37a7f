"""How well two partitions of the same nodes agree, matching nodes by label.

Two results for the same graph list their nodes in different orders when the
graph came in different forms (a networkx graph, its edge list, a file), so
their labels or membership values cannot be compared position by position.
"""

from __future__ import annotations

from collections.abc import Callable
from typing import Any, Literal

import numpy as np

from ..metrics import Labelling, adjusted_rand_index, normalized_mutual_information
from .community_forms import Communities, graph_nodes, nodes_and_communities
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
    """How well two partitions of the same nodes agree.

    Nodes are matched by label, whatever order each partition lists them in:
    the same graph given in two forms numbers its nodes differently, so their
    `Partition.labels` cannot be compared position by position.

    Parameters
    ----------
    first, second : Partition, mapping, collection of sets or membership list
        Each a `Partition`, a mapping from node to community (such as
        `Partition.membership`, or known groups like
        ``zyrt.karate_club().factions``), a collection of node sets (as
        networkx's community functions give), igraph's ``VertexClustering``,
        or a membership list: the community of each node by its position in
        the graph's node order (igraph's ``membership``), for which give
        ``graph`` or ``nodes``. Both must have the same nodes.
    method : {"nmi", "ari"}, optional
        ``"nmi"`` (the default): normalised mutual information, the mutual
        information over the arithmetic mean of the two entropies, 1 for the
        same partition and 0 for independent ones. ``"ari"``: Hubert and
        Arabie's adjusted Rand index, 1 for the same partition and about 0 for
        chance agreement.
    graph : object, optional
        The graph, in any form `detect` takes, whose node order a membership
        list follows.
    nodes : sequence, optional
        The nodes themselves in that order, instead of ``graph``.

    Returns
    -------
    float
        The score; 1.0 for the same partition.

    Raises
    ------
    ValueError
        An unknown method, partitions with different nodes (the message names
        one), a node in two communities, no nodes at all, or a membership
        list without ``graph`` or ``nodes``, or of another length.
    TypeError
        Something that is not a partition, a community that is not a
        collection of nodes, or both ``graph`` and ``nodes``.

    Examples
    --------
    >>> zyrt.compare({"a": 0, "b": 0, "c": 1}, [{"c"}, {"b", "a"}])
    1.0
    >>> round(zyrt.compare({"a": 0, "b": 0, "c": 1, "d": 1}, {"a": 0, "b": 1, "c": 0, "d": 1}, method="ari"), 3)
    -0.5

    A membership list, such as igraph's, with the graph it follows:

    >>> edges = [("a", "b"), ("c", "d")]
    >>> zyrt.compare(zyrt.detect(edges), [7, 7, 5, 5], graph=edges)
    1.0
    >>> zyrt.compare([0, 0, 1, 1], [0, 1, 0, 1], nodes=["a", "b", "c", "d"])
    0.0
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
