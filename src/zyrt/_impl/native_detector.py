"""The bridge to the native detector (zyrt._native): node ids and edges in as
arrays, the result out as arrays. It gives exactly what _zyrt_core gives for
the same ids and edge order, without a Python object per node or edge."""

from __future__ import annotations

from collections.abc import Callable
from dataclasses import dataclass
from typing import Any

import numpy as np
import numpy.typing as npt

from .. import _native
from ..metrics import CommunityCounts


@dataclass(frozen=True)
class Assignment:
    """The detector's answer for nodes 0 .. n-1."""

    node_order: npt.NDArray[np.int32]  # node ids in the order the detector listed them
    community: npt.NDArray[np.int32]  # community[id], numbered 0, 1, ...

    @property
    def community_count(self) -> int:
        return community_count(self.community)

    def sizes(self) -> npt.NDArray[np.int64]:
        """sizes[c]: the number of nodes in community c."""
        return community_sizes(self.community)


def community_count(community: npt.NDArray[np.integer[Any]]) -> int:
    """How many communities, numbered 0, 1, ..., community[id] names."""
    return int(community.max()) + 1 if community.size else 0


def community_sizes(community: npt.NDArray[np.integer[Any]]) -> npt.NDArray[np.int64]:
    """sizes[c]: the number of ids in community c."""
    return np.bincount(community, minlength=community_count(community))


def build_model(
    node_count: int,
    edges: npt.NDArray[np.integer[Any]],
    threads: int = 1,
    on_progress: Callable[[float], object] | None = None,
) -> _native.Model:
    """The detector's graph model; edges is an (m, 2) array of ids below
    node_count. on_progress hears the share of the construction done."""
    return _native.Model(node_count, edges, threads=threads, on_progress=on_progress)


def detect_communities(model: _native.Model, max_iter: int, threads: int = 1) -> Assignment:
    """Detection on the model; max_iter is checked by the caller (see
    limits.check_max_iter)."""
    node_order, community = model.detect(max_iter, threads=threads)
    return Assignment(node_order, community)


def model_counts(model: _native.Model, community: npt.NDArray[np.int32], threads: int = 1) -> CommunityCounts:
    """Modularity's counts for community[id] of every node, taken from the
    model: the integers metrics.community_counts gives from the edges the
    model was built from, so that those edges need not outlive the model's
    construction."""
    inside, degree = model.community_counts(community, threads=threads)
    return CommunityCounts(inside, degree, model.edge_count)
