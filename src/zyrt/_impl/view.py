"""The interactive view of a result: one HTML file that opens offline.

Up to VIEW_NODE_LIMIT nodes it shows the graph itself, each node coloured by
its community; beyond that, a map of the communities: one circle per
community, its area in proportion to its members, with lines between the
communities that have edges between them. A search box finds a node by its
label and highlights its community; hovering a mark gives its details.

bokeh is an optional extra, imported only here when a view is asked for. Its
JavaScript is written into the page (bokeh's INLINE resources), so the page
fetches nothing. Positions come from the layout the PNG drawing uses.
"""

from __future__ import annotations

from typing import IO, Any

import numpy as np
import numpy.typing as npt

from .drawing import LABELLED_NODES_LIMIT, LabelSource, community_colours, layout

# Measured with benchmarks/view.py: up to this many nodes, a page repaints
# within 100 ms in a browser without a GPU, and the layout takes seconds.
VIEW_NODE_LIMIT = 3000  # nodes drawn one by one; larger graphs get the map of communities
MAP_COMMUNITY_LIMIT = VIEW_NODE_LIMIT  # the map shows at most this many of the largest communities
SEARCH_NODE_LIMIT = 1_000_000  # the labels of larger graphs would make pages of tens of megabytes

_LINK_WIDTHS = (0.6, 1.5, 3.0)  # px, for links of few, more and the most edges

# Runs in the page when the search box's value changes (on Enter). The
# searched node's community is selected, which the marks show by fading the
# others; a ring marks the node itself (or its community on the map).
_SEARCH_CODE = """
found.data = {x: [], y: [], size: []};
marks.selected.indices = [];
status.text = "";
let text = search.value;
let at = index.data.label.indexOf(text);
if (at < 0) {  // spaces typed around a label
    text = text.trim();
    at = index.data.label.indexOf(text);
}
if (text === "") return;
if (at < 0) {
    status.text = "no node " + JSON.stringify(text);
    return;
}
const community = index.data.community[at];
const members = sizes[community];
status.text = JSON.stringify(text) + " is in community " + community + " ("
    + members + (members === 1 ? " member)" : " members)");
const of = marks.data.community;
const selected = [];
for (let i = 0; i < of.length; i++) {
    if (of[i] === community) selected.push(i);
}
if (selected.length === 0) {
    status.text += ", one of the smaller communities the map leaves out";
    return;
}
marks.selected.indices = selected;
const ringed = marks === index ? at : selected[0];
found.data = {x: [marks.data.x[ringed]], y: [marks.data.y[ringed]], size: [marks.data.size[ringed] + 10]};
"""


def check_view_available(asked_by: str) -> None:
    """ImportError naming the extra to install when bokeh is missing."""
    try:
        import bokeh  # noqa: F401
    except ImportError:
        raise ImportError(f"{asked_by} needs bokeh for an HTML view: pip install 'zyrt[view]'") from None


def write_view(
    file: IO[bytes],
    title: str,
    edges: npt.NDArray[np.int32],
    community: npt.NDArray[np.int64],
    labels: LabelSource,
    node_limit: int = VIEW_NODE_LIMIT,
    numbers: npt.NDArray[np.int64] | None = None,
) -> None:
    """Writes the view of a graph of len(community) nodes to file as HTML:
    the graph itself up to node_limit nodes, the map of communities beyond.
    labels()[i] is the label of node i, asked for only when it is shown.
    community holds numbers 0 .. c-1; numbers[c] is the number shown (and
    coloured) for community c, c itself without them."""
    from bokeh.embed import file_html
    from bokeh.resources import INLINE

    if numbers is None:
        numbers = np.arange(int(community.max(initial=-1)) + 1, dtype=np.int64)
    if len(community) <= node_limit:
        page = _graph_view(title, edges, community, labels, numbers)
    else:
        page = _community_map(title, edges, community, labels, numbers)
    file.write(file_html(page, INLINE, title=title).encode("utf-8"))


def _graph_view(
    title: str,
    edges: npt.NDArray[np.int32],
    community: npt.NDArray[np.int64],
    labels: LabelSource,
    numbers: npt.NDArray[np.int64],
) -> Any:
    from bokeh.models import ColumnDataSource, HoverTool

    node_count = len(community)
    position = layout(node_count, edges, community)
    sizes = np.bincount(community)
    nodes = ColumnDataSource(
        {
            "x": position[:, 0],
            "y": position[:, 1],
            "label": _texts(labels()),
            "community": numbers[community],
            "members": sizes[community],
            "degree": np.bincount(edges.ravel(), minlength=node_count),
            "colour": community_colours(numbers[community]),
            "size": np.full(node_count, _node_size(node_count)),
        },
        name="nodes",
    )
    figure = _figure(title)
    small = node_count <= LABELLED_NODES_LIMIT
    figure.line(*_edge_path(position, edges), line_color="#8c8c8c", line_alpha=0.6 if small else 0.4, name="edges")
    marks = figure.scatter(
        "x",
        "y",
        source=nodes,
        size="size",
        fill_color="colour",
        line_color="white" if small else None,  # outlines double the time a large view takes to draw
        nonselection_fill_alpha=0.15,
        nonselection_line_alpha=0.15,
    )
    if small:
        figure.text(
            "x", "y", text="label", source=nodes, text_align="center", text_baseline="middle", text_font_size="7pt"
        )
    figure.add_tools(
        HoverTool(
            renderers=[marks],
            tooltips=[("node", "@label"), ("community", "@community"), ("members", "@members"), ("degree", "@degree")],
        )
    )
    return _page(figure, nodes, nodes, numbers, sizes)


def _community_map(
    title: str,
    edges: npt.NDArray[np.int32],
    community: npt.NDArray[np.int64],
    labels: LabelSource,
    numbers: npt.NDArray[np.int64],
) -> Any:
    from bokeh.models import ColumnDataSource, HoverTool
    from bokeh.models.annotations import Title

    sizes = np.bincount(community)
    count = len(sizes)
    shown = np.sort(np.argsort(-sizes, kind="stable")[:MAP_COMMUNITY_LIMIT])  # the largest, in number order
    ends = community[edges]
    inside = ends[:, 0] == ends[:, 1]
    internal = np.bincount(ends[inside, 0], minlength=count)
    between = ends[~inside]
    cut = np.bincount(between.ravel(), minlength=count)
    row_of = np.full(count, -1, dtype=np.int64)
    row_of[shown] = np.arange(len(shown))
    rows = row_of[between]
    links, weight = np.unique(np.sort(rows[(rows >= 0).all(axis=1)], axis=1), axis=0, return_counts=True)
    links = links.reshape(-1, 2).astype(np.int32)
    position = layout(len(shown), links, np.arange(len(shown), dtype=np.int64))
    marks_source = ColumnDataSource(
        {
            "x": position[:, 0],
            "y": position[:, 1],
            "community": numbers[shown],
            "members": sizes[shown],
            "internal": internal[shown],
            "cut": cut[shown],
            "size": _community_mark_sizes(sizes[shown], int(sizes.max())),
            "colour": community_colours(numbers[shown]),
        },
        name="communities",
    )
    figure = _figure(title)
    width_class = np.ceil(len(_LINK_WIDTHS) * np.log1p(weight) / np.log1p(weight.max(initial=1))).astype(np.int64)
    for width, chosen in enumerate(_LINK_WIDTHS, start=1):
        figure.line(
            *_edge_path(position, links[width_class == width]), line_color="#8c8c8c", line_alpha=0.5, line_width=chosen
        )
    marks = figure.scatter(
        "x",
        "y",
        source=marks_source,
        size="size",
        fill_color="colour",
        fill_alpha=0.8,
        line_color="white",
        nonselection_fill_alpha=0.15,
        nonselection_line_alpha=0.15,
    )
    figure.add_tools(
        HoverTool(
            renderers=[marks],
            tooltips=[
                ("community", "@community"),
                ("members", "@members"),
                ("edges inside", "@internal"),
                ("edges to others", "@cut"),
            ],
        )
    )
    caption = "One circle per community, its area by its members; lines join communities with edges between them"
    if len(shown) < count:
        share = sizes[shown].sum() / len(community)
        caption += f"; the {len(shown)} largest of {count} communities, holding {share:.0%} of the nodes"
    figure.add_layout(Title(text=caption + ".", text_font_style="normal", text_font_size="9pt"), "below")
    searchable = len(community) <= SEARCH_NODE_LIMIT
    index = ColumnDataSource(
        {"label": _texts(labels()) if searchable else [], "community": numbers[community] if searchable else []},
        name="index",
    )
    return _page(figure, marks_source, index, numbers, sizes, searchable)


def _node_size(node_count: int) -> float:
    """In pixels: large enough for a label on the smallest graphs."""
    return 16.0 if node_count <= LABELLED_NODES_LIMIT else float(np.clip(400 / np.sqrt(max(node_count, 1)), 4, 10))


def _community_mark_sizes(members: npt.NDArray[np.int64], largest: int) -> npt.NDArray[np.float64]:
    """Diameters in pixels, the area in proportion to the members: the
    largest community's mark is smaller when there are many to show, so that
    they do not hide one another before the reader zooms in."""
    widest = min(60.0, max(10.0, 600 / np.sqrt(len(members))))
    diameters: npt.NDArray[np.float64] = 3 + (widest - 3) * np.sqrt(members / largest)
    return diameters


def _edge_path(position: npt.NDArray[np.float64], edges: npt.NDArray[np.int32]) -> tuple[Any, Any]:
    """The edges as one path broken by NaN gaps: a browser strokes it in one
    go, several times faster than a segment per edge."""
    gap = np.full(len(edges), np.nan)
    x, y = (np.column_stack((position[edges[:, 0], a], position[edges[:, 1], a], gap)).ravel() for a in (0, 1))
    return x, y


def _figure(title: str) -> Any:
    from bokeh.plotting import figure

    view = figure(
        title=title,
        tools="pan,wheel_zoom,box_zoom,reset,save",
        active_scroll="wheel_zoom",
        match_aspect=True,
        sizing_mode="stretch_both",
        name="view",
    )
    view.axis.visible = False
    view.grid.visible = False
    return view


def _page(
    figure: Any,
    marks: Any,
    index: Any,
    numbers: npt.NDArray[np.int64],
    sizes: npt.NDArray[np.int64],
    searchable: bool = True,
) -> Any:
    """The figure under a search box: index holds every node's label and
    community, marks the drawn marks with their community, both as shown
    (numbers[c] for community c, of sizes[c] members)."""
    from bokeh.layouts import column, row
    from bokeh.models import ColumnDataSource, CustomJS
    from bokeh.models.widgets import Div, TextInput

    found = ColumnDataSource({"x": [], "y": [], "size": []}, name="found")
    figure.scatter("x", "y", source=found, size="size", fill_alpha=0, line_color="black", line_width=2.5)
    search = TextInput(
        placeholder="find a node: its label, then Enter"
        if searchable
        else f"no search: more than {SEARCH_NODE_LIMIT} nodes",
        disabled=not searchable,
        width=320,
        name="search",
    )
    status = Div(text="", render_as_text=True, name="status")
    arguments = {"search": search, "status": status, "marks": marks, "index": index, "found": found}
    members = dict(zip(map(str, numbers.tolist()), sizes.tolist(), strict=True))  # by the number shown
    search.js_on_change("value", CustomJS(args={**arguments, "sizes": members}, code=_SEARCH_CODE))
    return column(row(search, status), figure, sizing_mode="stretch_both")


def _texts(labels: npt.NDArray[Any] | list[Any]) -> list[str]:
    return [str(label) for label in (labels.tolist() if isinstance(labels, np.ndarray) else labels)]
