"""Pictures of a result: the graph coloured by community while it is small
enough to draw legibly, and the distribution of community sizes beyond that;
or, for a path ending in .html, the interactive view (see view.py).

matplotlib is an optional extra and is imported only here, when a picture is
asked for. Figures are made without pyplot, so no display is needed.
"""

from __future__ import annotations

import os
from typing import IO, Any

import numpy as np
import numpy.typing as npt

from .drawing import LABELLED_NODES_LIMIT, LabelSource, community_colours, layout
from .errors import InputError

GRAPH_DRAWING_LIMIT = 3000  # nodes; larger graphs get the size distribution
VIEW_FORMAT = "html"
_VIEW_EXTENSIONS = ("html", "htm")


def check_plot_path(path: str, asked_by: str = "--plot") -> str:
    """The format named by path's extension: VIEW_FORMAT for the interactive
    view, or an image format. ImportError naming the extra to install when
    the library that draws it is missing (asked_by says what asked, in the
    message); InputError when matplotlib cannot write that format."""
    image_format = os.path.splitext(path)[1].lstrip(".").lower()
    if image_format in _VIEW_EXTENSIONS:
        from .view import check_view_available

        check_view_available(asked_by)
        return VIEW_FORMAT
    try:
        from matplotlib.backend_bases import FigureCanvasBase
    except ImportError:
        raise ImportError(f"{asked_by} needs matplotlib: pip install 'zyrt[plot]'") from None

    supported = FigureCanvasBase.get_supported_filetypes()
    if image_format not in supported:
        raise InputError(
            f"cannot draw {path!r}: unknown image format; use one of "
            + ", ".join(f".{extension}" for extension in sorted([*supported, VIEW_FORMAT]))
        )
    return image_format


def draw(
    file: IO[bytes],
    image_format: str,
    title: str,
    edges: npt.NDArray[np.int32],
    community: npt.NDArray[np.int64],
    labels: LabelSource,
    numbers: npt.NDArray[np.int64] | None = None,
) -> None:
    """Writes the picture for a graph of len(community) nodes to file;
    labels() gives the node labels, asked for only when they are shown.
    community holds numbers 0 .. c-1; the view shows numbers[c] for
    community c (c itself without them).

    Node labels and the title (which names the input file) are drawn as they
    are: "$x^2$" shows its dollar signs rather than being set as mathematics,
    whatever the user's matplotlib settings say.
    """
    if image_format == VIEW_FORMAT:
        from .view import write_view

        write_view(file, title, edges, community, labels, numbers=numbers)
        return
    from matplotlib import rc_context
    from matplotlib.figure import Figure

    with rc_context({"text.parse_math": False, "text.usetex": False}):
        figure = Figure(figsize=(8, 8) if len(community) <= GRAPH_DRAWING_LIMIT else (8, 5), dpi=120)
        axes = figure.add_subplot()
        if len(community) <= GRAPH_DRAWING_LIMIT:
            _draw_graph(axes, edges, community, labels)
        else:
            _draw_size_distribution(axes, np.bincount(community))
        axes.set_title(title)
        figure.savefig(file, format=image_format, bbox_inches="tight")


def _draw_graph(
    axes: Any,
    edges: npt.NDArray[np.int32],
    community: npt.NDArray[np.int64],
    labels: LabelSource,
) -> None:
    from matplotlib.collections import LineCollection

    node_count = len(community)
    position = layout(node_count, edges, community)
    small = node_count <= LABELLED_NODES_LIMIT
    axes.add_collection(
        LineCollection(
            list(position[edges]),
            colors="#8c8c8c",
            linewidths=0.8 if small else 0.3,
            alpha=0.6 if small else 0.4,
            zorder=1,
        )
    )
    axes.scatter(
        position[:, 0],
        position[:, 1],
        c=community_colours(community),
        s=260 if small else max(6.0, 6000 / node_count),
        edgecolors="white",
        linewidths=0.6,
        zorder=2,
    )
    if small:
        for (x, y), label in zip(position, labels(), strict=True):
            axes.annotate(str(label), (x, y), ha="center", va="center", fontsize=7, zorder=3)
    axes.set_aspect("equal")
    axes.set_axis_off()


def _draw_size_distribution(axes: Any, sizes: npt.NDArray[np.int64]) -> None:
    """How many communities there are of each size, on logarithmic axes."""
    from matplotlib.ticker import FuncFormatter

    size, count = np.unique(sizes, return_counts=True)
    axes.vlines(size, 0.8, count, color="#3b75af", linewidth=1)
    axes.plot(size, count, "o", color="#3b75af", markersize=4)
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_ylim(bottom=0.8)
    for axis in (axes.xaxis, axes.yaxis):  # plain numbers rather than powers of ten
        axis.set_major_formatter(FuncFormatter(_plain_number))
        axis.set_minor_formatter(FuncFormatter(_plain_number))
    axes.set_xlabel("community size (nodes)")
    axes.set_ylabel("communities of that size")


def _plain_number(value: float, position: int) -> str:
    # minor ticks only at 1..5 times a power of ten, to keep labels apart
    leading = value / 10 ** np.floor(np.log10(value)) if value > 0 else 0
    return f"{value:g}" if round(leading) in (1, 2, 5) else ""
