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
    """How well two partitions of the same nodes agree.

    Nodes are matched by label, whatever order each partition lists them in:
    the same graph given in two forms numbers its nodes differently, so their
    `Partition.labels` cannot be compared position by position.

    Parameters
    ----------
    first, second : Partition, mapping or collection of sets
        Each a `Partition`, a mapping from node to community (such as
        `Partition.membership`, or known groups like
        ``zyrt.karate_club().factions``), or a collection of node sets (as
        networkx's community functions give). Both must have the same nodes.
    method : {"nmi", "ari"}, optional
        ``"nmi"`` (the default): normalised mutual information, the mutual
        information over the arithmetic mean of the two entropies, 1 for the
        same partition and 0 for independent ones. ``"ari"``: Hubert and
        Arabie's adjusted Rand index, 1 for the same partition and about 0 for
        chance agreement.

    Returns
    -------
    float
        The score; 1.0 for the same partition.

    Raises
    ------
    ValueError
        An unknown method, partitions with different nodes (the message names
        one), a node in two communities, or no nodes at all.
    TypeError
        Something that is not a partition, or a community that is not a
        collection of nodes.

    Examples
    --------
    >>> zyrt.compare({"a": 0, "b": 0, "c": 1}, [{"c"}, {"b", "a"}])
    1.0
    >>> round(zyrt.compare({"a": 0, "b": 0, "c": 1, "d": 1}, {"a": 0, "b": 1, "c": 0, "d": 1}, method="ari"), 3)
    -0.5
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
