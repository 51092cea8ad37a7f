"""What every picture of a result shares: where the nodes go, and the colour
of each community. numpy only, so that the PNG drawing (matplotlib) and the
HTML view (bokeh) place and colour a graph alike.
"""

from __future__ import annotations

from collections.abc import Callable
from typing import Any

import numpy as np
import numpy.typing as npt

# Gives the node labels (labels()[i] of node i), called only where a picture
# shows them: a large graph's labels are not made for nothing.
LabelSource = Callable[[], npt.NDArray[Any] | list[Any]]

LABELLED_NODES_LIMIT = 60  # smaller graphs show every node's label

_LAYOUT_ITERATIONS = 50
_LAYOUT_BLOCK_ROWS = 512
_PULL_BETWEEN_COMMUNITIES = 0.3  # of the pull along an edge inside a community
_GRAVITY = 1.0

# matplotlib's tab20 (d3's category20), whose colours come in pairs of a dark
# and a light shade of one hue: the ten dark ones first, so that neighbouring
# community numbers differ in hue.
PALETTE = (
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf",
    "#aec7e8", "#ffbb78", "#98df8a", "#ff9896", "#c5b0d5", "#c49c94", "#f7b6d2", "#c7c7c7", "#dbdb8d", "#9edae5",
)  # fmt: skip


def community_colours(community: npt.NDArray[np.int64]) -> npt.NDArray[np.str_]:
    """The colour of each community number, as "#rrggbb"."""
    palette = np.array(PALETTE)
    colours: npt.NDArray[np.str_] = palette[community % len(palette)]
    return colours


def layout(node_count: int, edges: npt.NDArray[np.int32], community: npt.NDArray[np.int64]) -> npt.NDArray[np.float64]:
    """Node positions by Fruchterman and Reingold's force-directed layout.

    It starts from the communities placed around a circle, and edges between
    communities pull less than edges inside one, so communities come out as
    visible clusters; a pull towards the centre keeps separate components in
    view. Seeded, so the same result always gives the same picture.
    """
    random = np.random.default_rng(0)
    communities = int(community.max()) + 1 if node_count else 0
    angle = 2 * np.pi * np.arange(communities) / max(communities, 1)
    centre = np.column_stack((np.cos(angle), np.sin(angle)))
    position = centre[community] + random.normal(scale=0.1, size=(node_count, 2))
    if node_count < 2:
        return position
    ideal_distance = np.sqrt(1.0 / node_count)
    temperature = 0.1
    cooling = temperature / (_LAYOUT_ITERATIONS + 1)
    u, v = edges[:, 0], edges[:, 1]
    pull_strength = np.where(community[u] == community[v], 1.0, _PULL_BETWEEN_COMMUNITIES) / ideal_distance
    for _ in range(_LAYOUT_ITERATIONS):
        displacement = _repulsion(position, ideal_distance**2)
        pull = position[u] - position[v]
        pull *= (np.hypot(pull[:, 0], pull[:, 1]) * pull_strength)[:, None]
        np.add.at(displacement, u, -pull)
        np.add.at(displacement, v, pull)
        displacement -= _GRAVITY * position
        length = np.maximum(np.hypot(displacement[:, 0], displacement[:, 1]), 1e-9)
        position += displacement * (np.minimum(length, temperature) / length)[:, None]
        temperature -= cooling
    return position


def _repulsion(position: npt.NDArray[np.float64], strength: float) -> npt.NDArray[np.float64]:
    """Every pair of nodes pushes apart with force strength / distance, summed
    in blocks of rows to keep the pairwise arrays small."""
    push = np.empty_like(position)
    x, y = position[:, 0], position[:, 1]
    for start in range(0, len(position), _LAYOUT_BLOCK_ROWS):
        rows = slice(start, start + _LAYOUT_BLOCK_ROWS)
        dx = x[rows, None] - x[None, :]
        dy = y[rows, None] - y[None, :]
        force = np.maximum(dx * dx + dy * dy, 1e-6)
        np.divide(strength, force, out=force)
        push[rows, 0] = (dx * force).sum(axis=1)
        push[rows, 1] = (dy * force).sum(axis=1)
    return push
