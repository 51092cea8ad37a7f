"""Partitions in the forms people hold them, as two aligned lists: the nodes,
and each node's community.

A partition can be a zyrt Partition; a mapping from node to community (a
Partition's membership, known groups such as zyrt.karate_club().factions); a
collection of node sets (what networkx's community functions return); igraph's
VertexClustering; or a membership list, the community of each node by its
position in the graph's node order (igraph's membership, scikit-learn's
labels_), which needs those nodes to say which node each position is.
"""

from __future__ import annotations

import sys
import warnings
from collections.abc import Collection, Hashable, Iterable, Mapping, Sequence
from typing import Any, cast

import numpy as np
import numpy.typing as npt

from ..metrics import Labelling
from .labels import as_list
from .limits import INT64_MAX
from .node_matching import Nodes, first_repeated
from .partition import Partition

Communities = (
    Partition[Any] | Mapping[Any, Hashable] | Iterable[Collection[Any]] | Sequence[Hashable] | npt.NDArray[Any]
)

_FORMS = (
    "a Partition, a mapping from node to community, a collection of node sets, igraph's VertexClustering "
    "or a membership list"
)


def nodes_and_communities(communities: Communities, nodes: Nodes | None = None) -> tuple[Labelling, Labelling]:
    """(nodes, community of each), from any of the forms above. nodes is the
    graph's node order, which a membership list follows; a membership list
    without it is refused, saying what to pass."""
    if isinstance(communities, Partition):
        return communities._nodes, communities.labels
    if isinstance(communities, Mapping):
        return list(communities.keys()), list(communities.values())
    igraph = sys.modules.get("igraph")
    if igraph is not None and isinstance(communities, igraph.VertexClustering):
        return _vertex_clustering(communities)
    if isinstance(communities, np.ndarray):
        if communities.ndim != 1:
            raise ValueError(f"a membership array must have one dimension, not shape {communities.shape}")
        return _membership(communities, nodes)
    if isinstance(communities, (str, bytes)) or not isinstance(communities, Iterable):
        raise TypeError(f"expected {_FORMS}, not {type(communities).__name__}")
    items = communities if isinstance(communities, Sequence) else list(communities)
    kinds = {_is_node_set(item) for item in items}
    if kinds == {False}:
        return _membership(items, nodes)
    if kinds == {True, False}:
        position = next(index for index, item in enumerate(items) if not _is_node_set(item))
        raise TypeError(
            f"community {position} is not a collection of nodes: {items[position]!r} (a membership list "
            "holds no collections, and a list of communities nothing else)"
        )
    return _node_sets(cast(Sequence[Iterable[Any]], items))


def _is_node_set(item: object) -> bool:
    return isinstance(item, Iterable) and not isinstance(item, (str, bytes))


class MembershipWithoutNodes(ValueError):
    """A membership list came without the nodes its positions stand for;
    what to pass instead depends on the function it was given to."""

    def __init__(self, what_to_pass: str) -> None:
        super().__init__(
            "a membership list gives each node's community by its position in the graph's node order, which it "
            f"does not hold: {what_to_pass}"
        )


def _membership(membership: Sequence[Hashable] | npt.NDArray[Any], nodes: Nodes | None) -> tuple[Labelling, Labelling]:
    if nodes is None:
        raise MembershipWithoutNodes(
            "pass the graph (graph=...) or its nodes (nodes=...) too, or give the communities as a mapping from "
            "node to community or as node sets"
        )
    if len(membership) != len(nodes):
        raise ValueError(f"the membership list has {len(membership)} entries for the {len(nodes)} nodes")
    return nodes, membership if isinstance(membership, np.ndarray) else list(membership)


def _node_sets(communities: Sequence[Iterable[Any]]) -> tuple[Labelling, Labelling]:
    nodes: list[Any] = []
    groups: list[int] = []
    for number, community in enumerate(communities):
        members = list(community)
        nodes += members
        groups += [number] * len(members)
    if len(set(nodes)) != len(nodes):
        raise ValueError(f"node {first_repeated(nodes)!r} is in more than one community")
    return nodes, groups


def _vertex_clustering(clustering: Any) -> tuple[Labelling, Labelling]:
    """The clustering's vertices by name, or by index when they have none."""
    graph = clustering.graph
    if "name" in graph.vs.attributes():
        return list(graph.vs["name"]), list(clustering.membership)
    return np.arange(graph.vcount(), dtype=np.int64), np.asarray(clustering.membership, dtype=np.int64)


def graph_nodes(graph: Any) -> Nodes:
    """The nodes of a graph in any form detect() takes, in the order that
    its Partition lists them (and a membership list follows)."""
    from .adapters import WeightsIgnoredWarning, index_graph

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", WeightsIgnoredWarning)  # only the nodes are wanted
        return index_graph(graph).nodes


def earlier_numbers(previous: Communities) -> tuple[Nodes, npt.NDArray[np.int64]]:
    """(nodes, community number of each) of a partition whose numbers are to
    be kept: whole numbers from 0 (the i-th of a collection of node sets is
    numbered i)."""
    try:
        nodes, communities = nodes_and_communities(previous)
    except MembershipWithoutNodes:
        raise MembershipWithoutNodes(
            "give the earlier partition as a Partition, a mapping from node to community number (such as its "
            "membership, or dict(zip(earlier_nodes, membership))), or its node sets"
        ) from None
    numbers = np.asarray(communities) if len(communities) else np.empty(0, dtype=np.int64)
    if numbers.dtype.kind not in "iu":
        wrong = next((item for item in as_list(communities) if not _is_number(item)), None)
        if wrong is None:  # whole numbers from 0, some too large for an int64 array
            raise ValueError("the earlier partition's community numbers must be below 2**63")
        raise ValueError(f"the earlier partition's communities must be numbered by whole numbers from 0, not {wrong!r}")
    if numbers.size and int(numbers.min()) < 0:
        raise ValueError(f"the earlier partition's community numbers must not be negative: {int(numbers.min())}")
    if numbers.size and int(numbers.max()) > INT64_MAX:
        raise ValueError("the earlier partition's community numbers must be below 2**63")
    return nodes, numbers.astype(np.int64)


def _is_number(item: object) -> bool:
    return isinstance(item, (int, np.integer)) and not isinstance(item, (bool, np.bool_)) and bool(item >= 0)
