"""The interactive HTML view: written by --plot FILE.html and Partition.plot,
opened in a real browser (headless Chromium, cut off from the network)."""

import os
import re
import subprocess
import sys
from html.parser import HTMLParser
from pathlib import Path

import networkx as nx
import numpy as np
import pytest
from PIL import Image

import browser
import zyrt
from zyrt._impl import view
from zyrt._impl.drawing import PALETTE
from zyrt._impl.karate_club import karate_club_edge_list

# Rings of five nodes, more of them than the view draws node by node.
RING_COUNT = view.VIEW_NODE_LIMIT // 5 + 100
RINGS = "".join(f"{r * 5 + i} {r * 5 + (i + 1) % 5}\n" for r in range(RING_COUNT) for i in range(5))


def zyrt_command(*arguments, cwd, prelude=""):
    """Runs the command; prelude runs first (to hide a library, say)."""
    code = f"import sys\n{prelude}\nfrom zyrt._impl.cli import main; sys.exit(main(sys.argv[1:]))"
    return subprocess.run(
        [sys.executable, "-c", code, *map(str, arguments)],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        cwd=cwd,
        check=False,
    )


def karate_page(path, node_limit=view.VIEW_NODE_LIMIT):
    edge_list = karate_club_edge_list()
    partition = zyrt.detect(edge_list)
    with open(path, "wb") as file:
        view.write_view(file, "karate", edge_list.edges, partition.labels, lambda: edge_list.labels, node_limit)
    return partition


# --- Without a browser ---------------------------------------------------------


def test_the_page_holds_its_scripts_and_fetches_nothing(tmp_path):
    """Every script is in the page: no src or href names anything to load."""
    karate_page(tmp_path / "karate.html")
    page = (tmp_path / "karate.html").read_text()
    assert "Bokeh.embed.embed_items" in page and len(page) > 500_000  # bokeh's JavaScript itself
    assert LinkFinder.links_in(page) == []


class LinkFinder(HTMLParser):
    """The src and href attributes of the page's own tags (a script's text
    is not parsed as tags)."""

    def __init__(self):
        super().__init__()
        self.links = []

    def handle_starttag(self, tag, attributes):
        self.links += [(tag, name, value) for name, value in attributes if name in ("src", "href")]

    @classmethod
    def links_in(cls, page):
        finder = cls()
        finder.feed(page)
        finder.close()
        return finder.links


@pytest.mark.parametrize(
    ("code", "arguments", "message"),
    [
        (
            "sys.modules['bokeh'] = None",
            ["--plot", "view.html"],
            r"zyrt: error: --plot needs bokeh for an HTML view: pip install 'zyrt\[view\]'",
        ),
        (
            "",
            ["--plot", "view.svgz2"],
            r"zyrt: error: cannot draw 'view.svgz2': unknown image format; use one of .*\.html.*",
        ),
    ],
    ids=["no bokeh", "unknown extension"],
)
def test_the_command_says_what_is_wrong_before_any_work(tmp_path, code, arguments, message):
    result = zyrt_command(*arguments, cwd=tmp_path, prelude=code)
    assert result.returncode == 1
    assert re.fullmatch(message + "\n", result.stderr.decode())
    assert list(tmp_path.iterdir()) == []


def test_the_png_needs_no_bokeh(tmp_path):
    result = zyrt_command("--plot", "karate.png", "-q", cwd=tmp_path, prelude="sys.modules['bokeh'] = None")
    assert result.returncode == 0, result.stderr
    assert (tmp_path / "karate.png").read_bytes().startswith(b"\x89PNG")


def test_partition_plot_checks_the_graph_and_the_library(tmp_path, monkeypatch):
    graph = nx.karate_club_graph()  # weighted: drawing it says nothing of weights
    with pytest.warns(zyrt.WeightsIgnoredWarning):
        partition = zyrt.detect(graph)
    with pytest.raises(ValueError, match="the graph does not have the partition's nodes: 34 is not in the partition"):
        partition.plot(tmp_path / "view.html", nx.path_graph(35))
    monkeypatch.setitem(sys.modules, "bokeh", None)
    with pytest.raises(ImportError, match=r"^Partition.plot needs bokeh for an HTML view: pip install 'zyrt\[view\]'$"):
        partition.plot(tmp_path / "view.html", graph)
    assert list(tmp_path.iterdir()) == []
    partition.plot(tmp_path / "view.png", graph)  # matplotlib's pictures still go
    assert (tmp_path / "view.png").read_bytes().startswith(b"\x89PNG")


@pytest.mark.parametrize("pairs", [[], [(1, 1)]], ids=["no nodes", "one node with a self-loop"])
def test_partition_plot_draws_the_smallest_graphs(tmp_path, pairs):
    partition = zyrt.detect(pairs)
    partition.plot(tmp_path / "view.html", pairs)
    partition.plot(tmp_path / "view.png", pairs)
    assert "Bokeh.embed.embed_items" in (tmp_path / "view.html").read_text()
    assert (tmp_path / "view.png").read_bytes().startswith(b"\x89PNG")


# --- In the browser --------------------------------------------------------------


@pytest.fixture(scope="module")
def chromium():
    reason = browser.missing()
    if reason is not None:
        if os.environ.get("CI"):  # CI installs chromium: a skip there would hide a failure
            pytest.fail(reason)
        pytest.skip(reason)
    driver = browser.start()
    yield driver
    driver.quit()


_STATE = """
const doc = Bokeh.documents[0];
const marks = doc.get_model_by_name("nodes") ?? doc.get_model_by_name("communities");
return {
    kind: marks.name,
    marks: marks.data.x.length,
    selected: [...marks.selected.indices].sort((a, b) => a - b),
    status: doc.get_model_by_name("status").text,
    ringed: doc.get_model_by_name("found").data.x.length,
    resources: performance.getEntriesByType("resource").map((entry) => entry.name),
    title: document.title,
};
"""


def open_page(driver, path):
    browser.open_view(driver, Path(path).as_uri())
    state = driver.execute_script(_STATE)
    assert browser.console_errors(driver) == []
    assert [name for name in state["resources"] if not name.startswith(("file:", "data:", "blob:"))] == []
    return state


def search(driver, text):
    from selenium.webdriver.common.keys import Keys

    box = driver.execute_script(browser.SEARCH_INPUT)
    box.clear()
    box.send_keys(text + Keys.ENTER)
    state = driver.execute_script(_STATE)
    assert browser.console_errors(driver) == []
    return state


def test_the_karate_club_node_by_node(chromium, tmp_path):
    partition = karate_page(tmp_path / "karate.html")
    state = open_page(chromium, tmp_path / "karate.html")
    assert (state["kind"], state["marks"], state["selected"]) == ("nodes", 34, [])

    # Node ids follow the edge list's first appearances, as partition.nodes does.
    state = search(chromium, "34")
    community = partition.membership[34]
    members = [i for i, node in enumerate(partition.nodes) if partition.membership[node] == community]
    assert state["selected"] == members
    assert state["status"] == f'"34" is in community {community} ({len(members)} members)'
    assert state["ringed"] == 1

    state = search(chromium, "35")
    assert (state["selected"], state["status"], state["ringed"]) == ([], 'no node "35"', 0)

    chromium.save_screenshot(str(tmp_path / "karate.png"))
    with Image.open(tmp_path / "karate.png") as picture:
        pixels = np.unique(np.asarray(picture.convert("RGB")).reshape(-1, 3), axis=0)
    colours = {"#{:02x}{:02x}{:02x}".format(*pixel) for pixel in pixels.tolist()}
    assert set(PALETTE[: len(partition)]) <= colours  # every community's colour is drawn


def test_the_map_of_communities(chromium, tmp_path, monkeypatch):
    """Beyond the node limit, one mark per community; beyond the map's own
    limit, only the largest communities, and a search says where a node of
    a left-out one is."""
    partition = karate_page(tmp_path / "map.html", node_limit=10)
    state = open_page(chromium, tmp_path / "map.html")
    assert (state["kind"], state["marks"]) == ("communities", len(partition))
    state = search(chromium, "1")
    assert state["selected"] == [partition.membership[1]]  # communities are numbered in order: row c is c
    assert state["ringed"] == 1

    monkeypatch.setattr(view, "MAP_COMMUNITY_LIMIT", 2)
    karate_page(tmp_path / "largest.html", node_limit=10)
    state = open_page(chromium, tmp_path / "largest.html")
    largest = sorted(range(len(partition)), key=lambda c: (-partition.sizes[c], c))[:2]
    assert state["marks"] == 2
    left_out = next(node for node in partition.nodes if partition.membership[node] not in largest)
    state = search(chromium, str(left_out))
    assert state["selected"] == []
    assert state["status"].endswith("one of the smaller communities the map leaves out")
    state = search(chromium, f" {next(iter(partition[largest[1]]))} ")
    assert state["selected"] == [1]

    monkeypatch.setattr(view, "SEARCH_NODE_LIMIT", 33)  # a page without every label has no search
    karate_page(tmp_path / "unsearchable.html", node_limit=10)
    open_page(chromium, tmp_path / "unsearchable.html")
    assert chromium.execute_script(browser.SEARCH_INPUT).get_property("disabled") is True


def test_the_command_maps_a_graph_beyond_the_node_limit(chromium, tmp_path):
    (tmp_path / "rings.txt").write_text(RINGS)
    result = zyrt_command("rings.txt", "-q", "-o", "rows.tsv", "--plot", "rings.htm", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    community_of = dict(line.split("\t") for line in (tmp_path / "rows.tsv").read_text().splitlines())
    state = open_page(chromium, tmp_path / "rings.htm")
    assert (state["kind"], state["marks"]) == ("communities", len(set(community_of.values())))
    assert len(community_of) == 5 * RING_COUNT > view.VIEW_NODE_LIMIT
    state = search(chromium, "77")
    assert state["status"] == f'"77" is in community {community_of["77"]} (5 members)'


def test_partition_plot_matches_the_graph_order_and_shows_labels_as_text(chromium, tmp_path):
    """The graph's own node order, which differs from the partition's, and
    labels that are HTML: shown as text, never run."""
    trap = "<img src=x onerror=document.title='run'>"
    graph = nx.Graph([(trap, "b"), ("b", "c"), ("c", trap), ("c", "d"), ("d", "e"), ("e", "f"), ("f", "d")])
    partition = zyrt.detect(list(graph.edges)[::-1])
    partition.plot(tmp_path / "view.html", graph)
    state = open_page(chromium, tmp_path / "view.html")
    assert state["marks"] == 6
    state = search(chromium, trap)
    community = partition.membership[trap]
    assert state["selected"] == [i for i, node in enumerate(graph) if partition.membership[node] == community]
    assert state["status"].startswith(f'"{trap}" is in community {community}')
    assert state["title"].startswith("6 nodes in 2 communities")


def test_relabelled_numbers_are_the_numbers_shown(chromium, tmp_path):
    """After relabelling, the view shows the numbers the rows hold, node by
    node and on the map."""
    club = zyrt.karate_club()
    cut = [edge for edge in club.edges if edge != (1, 5)]
    relabelled = zyrt.detect(cut).relabel_like(zyrt.detect(club.edges))
    relabelled.plot(tmp_path / "cut.html", cut)
    open_page(chromium, tmp_path / "cut.html")
    state = search(chromium, "5")
    assert relabelled.membership[5] == 2 and sorted(set(relabelled.labels.tolist())) == [0, 2, 3, 4, 5]
    assert state["selected"] == [i for i, node in enumerate(relabelled.nodes) if relabelled.membership[node] == 2]
    assert state["status"] == '"5" is in community 2 (5 members)'

    (tmp_path / "rings.txt").write_text(RINGS)
    assert zyrt_command("rings.txt", "-q", "-o", "before.tsv", cwd=tmp_path).returncode == 0
    shifted = [line.split("\t") for line in (tmp_path / "before.tsv").read_text().splitlines()]
    (tmp_path / "earlier.tsv").write_text("".join(f"{node}\t{int(c) + 100}\n" for node, c in shifted))
    result = zyrt_command(
        "rings.txt", "-q", "-o", "after.tsv", "--relabel-like", "earlier.tsv", "--plot", "rings.html", cwd=tmp_path
    )
    assert result.returncode == 0, result.stderr
    community_of = dict(line.split("\t") for line in (tmp_path / "after.tsv").read_text().splitlines())
    assert community_of == {node: str(int(c) + 100) for node, c in shifted}
    open_page(chromium, tmp_path / "rings.html")
    state = search(chromium, "77")
    assert state["status"] == f'"77" is in community {community_of["77"]} (5 members)'
    assert len(state["selected"]) == 1
