"""A Partition as an HTML table, for notebooks (Jupyter calls _repr_html_):
the largest communities with their figures and their first members."""

from __future__ import annotations

import math
from html import escape
from typing import Any

import numpy as np
import numpy.typing as npt

from .community_figures import HEADINGS, CommunityFigures

ROWS_SHOWN = 10
MEMBERS_SHOWN = 5
_LABEL_CHARACTERS = 40


def partition_table(
    nodes: npt.NDArray[Any] | list[Any], positions: npt.NDArray[np.int64], figures: CommunityFigures, modularity: float
) -> str:
    """nodes[i] is in the community at place positions[i] in the order of
    numbers, which is also the order of figures' rows."""
    rows = figures.largest(ROWS_SHOWN)
    count = len(figures.community)
    score = "nan" if math.isnan(modularity) else f"{modularity:.4f}"
    caption = f"{len(positions)} nodes in {count} {'community' if count == 1 else 'communities'}, modularity {score}"
    if len(rows) < count:
        caption += f"; the largest {len(rows)}"
    headings = [*HEADINGS.values(), "members"]
    lines = [
        "<table>",
        f"<caption>{escape(caption)}</caption>",
        "<thead><tr>" + "".join(f"<th>{heading}</th>" for heading in headings) + "</tr></thead>",
        "<tbody>",
    ]
    for row in rows.tolist():
        members = np.flatnonzero(positions == row)[:MEMBERS_SHOWN]
        shown = [escape(_shortened(repr(_label(nodes, index)))) for index in members.tolist()]
        more = int(figures.size[row]) - len(shown)
        cells = [*figures.shown_row(row), ", ".join(shown) + (f", … ({more} more)" if more else "")]
        lines.append("<tr>" + "".join(f"<td>{cell}</td>" for cell in cells) + "</tr>")
    lines += ["</tbody>", "</table>"]
    return "\n".join(lines)


def _label(nodes: npt.NDArray[Any] | list[Any], index: int) -> Any:
    return nodes[index].item() if isinstance(nodes, np.ndarray) else nodes[index]


def _shortened(text: str) -> str:
    return text if len(text) <= _LABEL_CHARACTERS else text[: _LABEL_CHARACTERS - 1] + "…"
