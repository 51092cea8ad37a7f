"""Figures for each community of a partition, from the counts that modularity
is made of (metrics.CommunityCounts) and the communities' sizes: no pass over
the edges of its own, so that they cost a few arrays of one value per
community, however many edges the graph has.

On the multigraph as given (every pair of the edge list is one edge, a
repeated pair counts as often as it appears, a self-loop is one edge inside
its node's community and adds 2 to that node's degree), for community c with
n_c nodes, L_c edges inside, D_c edge ends at its nodes, in a graph of m edges:

- size: n_c;
- internal_edges: L_c;
- cut_edges: D_c - 2 L_c, the edges with one end in c and the other outside;
- density: L_c / (n_c (n_c - 1) / 2), the internal edges over the pairs of
  distinct nodes; above 1 where pairs repeat or self-loops count; NaN for a
  single node, which has no pairs (networkx's density gives 0 there);
- conductance: cut_edges / min(D_c, 2m - D_c), the cut over the smaller of
  the volumes on either side; NaN where that volume is 0 (networkx's
  conductance divides by zero there);
- modularity_share: L_c / m - (D_c / 2m)^2, the community's term of
  modularity, so that the column sums to the partition's modularity (up to
  the rounding of the sum); NaN without edges.

Communities are the numbers that hold at least one node, in increasing order.
"""

from __future__ import annotations

import math
from dataclasses import dataclass
from typing import Any

import numpy as np
import numpy.typing as npt

from ..metrics import CommunityCounts, modularity_terms

COLUMNS = ("size", "internal_edges", "cut_edges", "density", "conductance", "modularity_share")

# The headings of the tables shown to people, beside the columns they head.
HEADINGS = {
    "community": "community",
    "size": "nodes",
    "internal_edges": "internal edges",
    "cut_edges": "cut edges",
    "density": "density",
    "conductance": "conductance",
    "modularity_share": "modularity share",
}


@dataclass(frozen=True)
class CommunityFigures:
    """One value per community in each array, community[i] naming the row."""

    community: npt.NDArray[np.int64]
    size: npt.NDArray[np.int64]
    internal_edges: npt.NDArray[np.int64]
    cut_edges: npt.NDArray[np.int64]
    density: npt.NDArray[np.float64]
    conductance: npt.NDArray[np.float64]
    modularity_share: npt.NDArray[np.float64]

    def columns(self) -> dict[str, npt.NDArray[Any]]:
        """Column name to array, the community numbers first."""
        return {"community": self.community, **{name: getattr(self, name) for name in COLUMNS}}

    def to_pandas(self) -> Any:
        """A DataFrame with a row per community, indexed by its number."""
        from importlib import import_module

        pandas = import_module("pandas")
        index = pandas.Index(self.community, name="community")
        return pandas.DataFrame({name: getattr(self, name) for name in COLUMNS}, index=index)

    def renumbered(self, number: npt.NDArray[np.int64]) -> CommunityFigures:
        """The same rows, community c numbered number[c], in the order of the
        new numbers."""
        new = number[self.community]
        order = np.argsort(new, kind="stable")
        return CommunityFigures(new[order], *(getattr(self, name)[order] for name in COLUMNS))

    def largest(self, count: int) -> npt.NDArray[np.intp]:
        """The rows of the count largest communities: by size, the lower
        number first among equal sizes."""
        order: npt.NDArray[np.intp] = np.lexsort((self.community, -self.size))  # Any in numpy 2.2's stubs
        return order[:count]

    def shown_row(self, row: int) -> list[str]:
        """A row's values as shown in tables, in the order of HEADINGS."""
        return [
            str(int(self.community[row])),
            str(int(self.size[row])),
            str(int(self.internal_edges[row])),
            str(int(self.cut_edges[row])),
            _decimal(float(self.density[row]), 3),
            _decimal(float(self.conductance[row]), 3),
            _decimal(float(self.modularity_share[row]), 4),
        ]

    def text_table(self, rows: npt.NDArray[np.intp]) -> list[str]:
        """The given rows as lines of aligned text, under a line of headings."""
        cells = [list(HEADINGS.values())] + [self.shown_row(row) for row in rows.tolist()]
        widths = [max(len(line[column]) for line in cells) for column in range(len(HEADINGS))]
        return ["  ".join(cell.rjust(width) for cell, width in zip(line, widths, strict=True)) for line in cells]


def community_figures(sizes: npt.NDArray[np.integer[Any]], counts: CommunityCounts) -> CommunityFigures:
    """The figures of every community that holds a node; sizes[c] and the
    counts are indexed by community number."""
    present = np.flatnonzero(sizes > 0)
    size = np.asarray(sizes, dtype=np.int64)[present]
    inside = counts.inside[present]
    degree = counts.degree[present]
    cut = degree - 2 * inside
    pairs = size * (size - 1) // 2
    # Divided by at least 1, then NaN put where the divisor was 0.
    density = np.where(pairs > 0, inside / np.maximum(pairs, 1), math.nan)
    smaller_volume = np.minimum(degree, 2 * counts.edge_count - degree)
    conductance = np.where(smaller_volume > 0, cut / np.maximum(smaller_volume, 1), math.nan)
    return CommunityFigures(
        community=present.astype(np.int64),
        size=size,
        internal_edges=inside,
        cut_edges=cut,
        density=density,
        conductance=conductance,
        modularity_share=modularity_terms(counts)[present],
    )


def _decimal(value: float, places: int) -> str:
    return "nan" if math.isnan(value) else f"{value:.{places}f}"
