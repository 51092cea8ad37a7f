"""How well two partitions of the same nodes agree, matching nodes by label.

Two results for the same graph list their nodes in different orders when the
graph came in different forms (a networkx graph, its edge list, a file), so
their labels or membership values cannot be compared position by position.
"""

from __future__ import annotations

from collections.abc import Callable, Collection, Hashable, Iterable, Mapping
from typing import Any, Literal

import numpy as np

from .metrics import Labelling, adjusted_rand_index, normalized_mutual_information
from .node_matching import NodesDiffer, positions_in
from .partition import Partition

Grouping = Partition[Any] | Mapping[Any, Hashable] | Iterable[Collection[Any]]

_MEASURES: dict[str, Callable[[Labelling, Labelling], float]] = {
    "nmi": normalized_mutual_information,
    "ari": adjusted_rand_index,
}


def compare(first: Grouping, second: Grouping, method: Literal["nmi", "ari"] = "nmi") -> float:
    """The agreement of two partitions of the same nodes: "nmi", normalised
    mutual information (1 for the same partition, 0 for independent ones), or
    "ari", the adjusted Rand index (1 for the same, about 0 for chance).

    Each partition is a Partition, a mapping from node to community (such as
    membership, or known groups like zyrt.karate_club().factions), or a
    collection of node sets (networkx's community functions give these).
    Nodes are matched by label, whatever order each lists them in; both must
    have the same nodes.
    """
    measure = _MEASURES.get(method)
    if measure is None:
        raise ValueError(f"method must be 'nmi' or 'ari', not {method!r}")
    first_nodes, first_groups = _nodes_and_groups(first)
    second_nodes, second_groups = _nodes_and_groups(second)
    if len(first_nodes) == 0 and len(second_nodes) == 0:
        raise ValueError("the partitions have no nodes to compare")
    return measure(first_groups, _aligned(first_nodes, second_nodes, second_groups))


def _nodes_and_groups(grouping: Grouping) -> tuple[Labelling, Labelling]:
    if isinstance(grouping, Partition):
        return grouping._nodes, grouping.labels
    if isinstance(grouping, Mapping):
        return list(grouping.keys()), list(grouping.values())
    if isinstance(grouping, (str, bytes)) or not isinstance(grouping, Iterable):
        raise TypeError(
            "expected a Partition, a mapping from node to community or a collection of node sets, "
            f"not {type(grouping).__name__}"
        )
    nodes: list[Any] = []
    groups: list[int] = []
    for number, community in enumerate(grouping):
        if isinstance(community, (str, bytes)) or not isinstance(community, Iterable):
            raise TypeError(f"community {number} is not a collection of nodes: {community!r}")
        members = list(community)
        nodes += members
        groups += [number] * len(members)
    if len(set(nodes)) != len(nodes):
        seen: set[Any] = set()
        for node in nodes:
            if node in seen:
                raise ValueError(f"node {node!r} is in more than one community")
            seen.add(node)
    return nodes, groups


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
