"""Community numbers that carry over from an earlier partition, such as the
communities of the previous version of a graph: detection numbers the
communities by their first node, so a small change to the graph can shift
every number after it, although the communities themselves barely change.

Each community takes the number of the earlier community it shares the most
nodes with, by greedy matching: the pairs (community, earlier community) that
share nodes are taken in order of the nodes they share, most first; among
equal overlaps, the pair whose two communities hold fewer nodes together
first (so a community kept whole wins over a part of a larger one), then the
lower community number, then the lower earlier number. A pair is matched when
neither of its communities is matched yet. Communities left over take new
numbers, above every number of the earlier partition, in the order of their
own numbers. Numbers of earlier communities that nothing matched are not used.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Any

import numpy as np
import numpy.typing as npt

from .limits import INT64_MAX
from .node_matching import Nodes, positions_among


@dataclass(frozen=True)
class Relabelling:
    """number[c]: the number that community c (of 0 .. k-1) takes."""

    number: npt.NDArray[np.int64]
    matched: int  # communities that took an earlier number
    nodes_in_both: int  # nodes of both partitions
    nodes_kept: int  # of those, the nodes whose number is the same in both


def relabel_after(
    nodes: Nodes,
    community: npt.NDArray[np.integer[Any]],
    community_count: int,
    earlier_nodes: Nodes,
    earlier_numbers: npt.NDArray[np.integer[Any]],
    other_earlier_numbers: npt.NDArray[np.integer[Any]] | None = None,
) -> Relabelling:
    """New numbers for the communities 0 .. community_count - 1 of a
    partition, community[i] that of nodes[i], after an earlier partition:
    earlier_numbers[j] the number of earlier_nodes[j]. Nodes are matched by
    label; ValueError when earlier_nodes lists a node twice.
    other_earlier_numbers are those of earlier nodes left out of
    earlier_nodes as none of nodes can match them: they count towards the
    earlier communities' sizes, and new numbers stay above them too."""
    ids: npt.NDArray[np.int64] = np.asarray(community, dtype=np.int64)
    every_number = np.asarray(earlier_numbers, dtype=np.int64)
    if other_earlier_numbers is not None:
        every_number = np.concatenate((every_number, np.asarray(other_earlier_numbers, dtype=np.int64)))
    numbers, of_node, earlier_sizes = np.unique(every_number, return_inverse=True, return_counts=True)
    positions = positions_among(nodes, earlier_nodes)
    found = positions >= 0
    earlier = np.full(len(positions), -1, dtype=np.int64)  # earlier[i]: the place of its number in numbers
    earlier[found] = of_node.reshape(-1)[positions[found]]
    number = _greedy_numbers(ids, community_count, earlier, numbers, earlier_sizes)
    kept = int(np.count_nonzero(number[ids[found]] == numbers[earlier[found]]))
    matched = int(np.count_nonzero(number <= (numbers[-1] if numbers.size else -1)))
    return Relabelling(number, matched, int(np.count_nonzero(found)), kept)


def _greedy_numbers(
    community: npt.NDArray[np.int64],
    community_count: int,
    earlier: npt.NDArray[np.int64],
    numbers: npt.NDArray[np.int64],
    earlier_sizes: npt.NDArray[np.int64],
) -> npt.NDArray[np.int64]:
    """The number of each community 0 .. community_count - 1 by the rules
    above. community[i] is node i's community, earlier[i] the place of its
    earlier community in numbers (the earlier numbers, in increasing order,
    of earlier_sizes nodes each), or -1 for a node the earlier partition
    did not have."""
    sizes = np.bincount(community, minlength=community_count)
    both = earlier >= 0
    # Each pair (community, earlier community) that shares nodes, once, with
    # the number of nodes it shares.
    pair, shared = np.unique(community[both] * max(numbers.size, 1) + earlier[both], return_counts=True)
    new_side, old_side = np.divmod(pair, max(numbers.size, 1))
    together = sizes[new_side] + earlier_sizes[old_side]
    order = np.lexsort((old_side, new_side, together, -shared))

    # One pass in that order, over Python lists: a pair at a time, as each
    # match decides which later pairs are free.
    match = [-1] * community_count  # match[c]: the place in numbers of c's earlier community
    earlier_taken = [False] * numbers.size
    matches_possible = min(community_count, numbers.size)
    matched = 0
    for new, old in zip(new_side[order].tolist(), old_side[order].tolist(), strict=True):
        if match[new] < 0 and not earlier_taken[old]:
            match[new] = old
            earlier_taken[old] = True
            matched += 1
            if matched == matches_possible:
                break
    place = np.array(match, dtype=np.int64).reshape(community_count)
    number = np.where(place >= 0, numbers[np.maximum(place, 0)] if numbers.size else -1, -1)
    unmatched = np.flatnonzero(number < 0)
    first_new = int(numbers[-1]) + 1 if numbers.size else 0
    if unmatched.size and first_new > INT64_MAX - unmatched.size:
        raise ValueError("the earlier community numbers leave no room for new ones below 2**63")
    number[unmatched] = first_new + np.arange(unmatched.size, dtype=np.int64)
    return number
