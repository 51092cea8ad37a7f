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

import dataclasses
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
    nodes_in_both: int = 0  # nodes of both partitions
    nodes_kept: int = 0  # of those, the nodes whose number is the same in both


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
    positions = positions_among(nodes, earlier_nodes)
    found = positions >= 0
    earlier = np.full(len(positions), -1, dtype=np.int64)
    earlier[found] = earlier_numbers[positions[found]]
    every_number = (
        earlier_numbers if other_earlier_numbers is None else np.concatenate((earlier_numbers, other_earlier_numbers))
    )
    result = relabelling(community, community_count, earlier, every_number)
    kept = int(np.count_nonzero(result.number[np.asarray(community)[found]] == earlier[found]))
    return dataclasses.replace(result, nodes_in_both=int(np.count_nonzero(found)), nodes_kept=kept)


def relabelling(
    community: npt.NDArray[np.integer[Any]],
    community_count: int,
    earlier: npt.NDArray[np.integer[Any]],
    earlier_numbers: npt.NDArray[np.integer[Any]],
) -> Relabelling:
    """New numbers for the communities 0 .. community_count - 1 of a
    partition. community[i] is node i's community, earlier[i] its number in
    the earlier partition or -1 where that did not have the node;
    earlier_numbers holds the earlier partition's number of each of its nodes
    (those of nodes gone since included): they set the earlier communities'
    sizes and the first new number."""
    earlier_numbers = np.asarray(earlier_numbers, dtype=np.int64)
    community = np.asarray(community, dtype=np.int64)
    earlier = np.asarray(earlier, dtype=np.int64)
    known, earlier_sizes = np.unique(earlier_numbers, return_counts=True)
    sizes = np.bincount(community, minlength=community_count)

    both = earlier >= 0
    new_side, old_side = community[both], np.searchsorted(known, earlier[both])
    pairs = np.lexsort((old_side, new_side))
    new_side, old_side = new_side[pairs], old_side[pairs]
    changes = (new_side[1:] != new_side[:-1]) | (old_side[1:] != old_side[:-1])
    starts = np.flatnonzero(np.concatenate(([new_side.size > 0], changes)))
    shared = np.diff(np.append(starts, new_side.size))
    new_side, old_side = new_side[starts], old_side[starts]
    together = sizes[new_side] + earlier_sizes[old_side]
    order = np.lexsort((old_side, new_side, together, -shared))

    # One pass in that order, over Python lists: a pair at a time, as each
    # match decides which later pairs are free.
    taken_by = [-1] * community_count  # taken_by[c]: the place in known of c's earlier community
    earlier_taken = [False] * known.size
    matched = 0
    for new, old in zip(new_side[order].tolist(), old_side[order].tolist(), strict=True):
        if taken_by[new] < 0 and not earlier_taken[old]:
            taken_by[new] = old
            earlier_taken[old] = True
            matched += 1
            if matched == min(community_count, known.size):
                break
    match = np.array(taken_by, dtype=np.int64).reshape(community_count)
    number = np.where(match >= 0, known[np.maximum(match, 0)] if known.size else -1, -1)
    unmatched = np.flatnonzero(number < 0)
    first_new = int(known[-1]) + 1 if known.size else 0
    if unmatched.size and first_new > INT64_MAX - unmatched.size:
        raise ValueError("the earlier community numbers leave no room for new ones below 2**63")
    number[unmatched] = first_new + np.arange(unmatched.size, dtype=np.int64)
    return Relabelling(number, matched)
