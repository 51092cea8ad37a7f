"""detect(): communities of a graph, in the caller's own node labels."""

from __future__ import annotations

import operator
from collections.abc import Hashable, Iterable
from dataclasses import dataclass
from typing import Any, Generic, TypeVar, overload

from .adapters import index_graph
from .detection import Assignment, assign
from .labels import IndexedEdges
from .metrics import modularity

Label = TypeVar("Label", bound=Hashable)


@dataclass(frozen=True)
class Partition(Generic[Label]):
    """The communities found in a graph.

    membership maps every node to its community number, in the order in which
    the detector lists the nodes (by descending node id, for all but the very
    largest graphs); communities[c] is
    the set of nodes in community c, communities being numbered from 0 in the
    order of their first node; modularity is Newman's on the graph as given
    (NaN without edges).
    """

    membership: dict[Label, int]
    communities: list[set[Label]]
    modularity: float

    @property
    def sizes(self) -> list[int]:
        """sizes[c]: the number of nodes in community c."""
        return [len(community) for community in self.communities]


@overload
def detect(graph: Iterable[tuple[Label, Label]], max_iter: int = 50) -> Partition[Label]: ...


@overload
def detect(graph: Any, max_iter: int = 50) -> Partition[Any]: ...


def detect(graph: Any, max_iter: int = 50) -> Partition[Any]:
    """Finds the communities of an undirected graph, deterministically.

    graph can be a networkx Graph or MultiGraph, an igraph Graph, a scipy
    sparse adjacency matrix, a numpy array of shape (m, 2) or any iterable of
    pairs of hashable node labels. Graph objects keep their node order and
    their isolated nodes; arrays and pairs number their labels in order of
    first appearance (u1, v1, u2, v2, ...). Repeated pairs and self-loops count
    as edges. max_iter limits the label propagation sweeps.
    """
    sweeps = operator.index(max_iter)
    indexed = index_graph(graph)
    return partition_of(indexed, assign(indexed.node_count, indexed.edges, sweeps))


def partition_of(indexed: IndexedEdges, assignment: Assignment) -> Partition[Any]:
    labels = indexed.label_list()
    order = assignment.node_order.tolist()
    community_of = assignment.community.tolist()
    membership = {labels[node]: community_of[node] for node in order}
    communities: list[set[Any]] = [set() for _ in range(assignment.community_count)]
    for node in order:
        communities[community_of[node]].add(labels[node])
    return Partition(membership, communities, modularity(indexed.edges, assignment.community))
