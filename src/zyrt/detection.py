"""Running the detector on dense node ids, with its result as arrays."""

from __future__ import annotations

from dataclasses import dataclass

import _zyrt_core
import numpy as np
import numpy.typing as npt

from .limits import check_max_iter


@dataclass(frozen=True)
class Assignment:
    """The detector's answer for nodes 0 .. n-1."""

    node_order: npt.NDArray[np.int64]  # node ids in the order the detector listed them
    community: npt.NDArray[np.int64]  # community[id], numbered 0, 1, ...

    @property
    def community_count(self) -> int:
        return int(self.community.max()) + 1 if self.community.size else 0

    def sizes(self) -> npt.NDArray[np.int64]:
        """sizes[c]: the number of nodes in community c."""
        return np.bincount(self.community, minlength=self.community_count)


def build_model(node_count: int, edges: npt.NDArray[np.int32]) -> _zyrt_core.ZYRT_Core:
    """The detector's graph model; edges is an (m, 2) array of ids below node_count.

    The array goes in as it is. A list of its rows converts about a tenth
    faster, but holds some 144 bytes of Python objects per edge all at once
    (close to 3 GB at 20 million edges); the array's rows are made and
    dropped one at a time.
    """
    if edges.size and (int(edges.min()) < 0 or int(edges.max()) >= node_count):
        raise ValueError(f"edges must join node ids from 0 to {node_count - 1}")
    return _zyrt_core.ZYRT_Core(node_count, edges)  # type: ignore[arg-type]


def detect_communities(model: _zyrt_core.ZYRT_Core, node_count: int, max_iter: int) -> Assignment:
    result = model.fit_predict(check_max_iter(max_iter, "max_iter"))
    node_order = np.fromiter(result.keys(), dtype=np.int64, count=len(result))
    community = np.empty(node_count, dtype=np.int64)
    community[node_order] = np.fromiter(result.values(), dtype=np.int64, count=len(result))
    return Assignment(node_order, community)


def assign(node_count: int, edges: npt.NDArray[np.int32], max_iter: int) -> Assignment:
    return detect_communities(build_model(node_count, edges), node_count, max_iter)
