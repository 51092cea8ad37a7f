"""Partition.summary(), the command's --summary N and --stats figures: each
figure against networkx's own functions on the same multigraph, where
networkx has one."""

import json
import math
import subprocess
import sys

import networkx as nx
import numpy as np
import pandas as pd
import pytest

import zyrt
from command_line import run_zyrt
from zyrt._impl import json_chunks as json_chunks_module
from zyrt._impl.json_chunks import json_chunks

# Two dense groups with a bridge, a repeated pair and a self-loop; the
# isolated node "z" is a community of its own, with no edge at all.
EDGES = [
    ("a", "b"), ("a", "c"), ("b", "c"), ("c", "d"), ("b", "d"),
    ("e", "f"), ("e", "g"), ("f", "g"), ("g", "h"), ("f", "h"),
    ("d", "e"), ("a", "b"), ("h", "h"),
]  # fmt: skip


def _multigraph(edges, isolated=()):
    graph = nx.MultiGraph()
    graph.add_nodes_from(dict.fromkeys(label for edge in edges for label in edge))
    graph.add_nodes_from(isolated)
    graph.add_edges_from(edges)
    return graph


def _karate():
    return _multigraph(zyrt.karate_club().edges)


@pytest.mark.parametrize(
    "graph",
    [_multigraph(EDGES, ["z"]), _karate(), _multigraph([(1, 2), (2, 3), (3, 1)]), _multigraph([(1, 1), (1, 1)])],
    ids=["multigraph", "karate", "one community", "self-loops only"],
)
def test_figures_are_networkx_s_on_the_multigraph(graph):
    """Counts equal networkx's exactly; density and conductance are the same
    quotient of the same integers, so the same double; NaN where networkx
    gives 0 (density of one node) or divides by zero (conductance)."""
    partition = zyrt.detect(graph)
    table = partition.summary()
    assert list(table.columns) == [
        "size", "internal_edges", "cut_edges", "density", "conductance", "modularity_share",
    ]  # fmt: skip
    assert table.index.name == "community" and table.index.tolist() == list(range(len(partition)))
    for number, community in enumerate(partition.communities):
        row = table.loc[number]
        inside = graph.subgraph(community)
        assert row["size"] == len(community)
        assert row["internal_edges"] == inside.number_of_edges()
        assert row["cut_edges"] == nx.cut_size(graph, community)
        if len(community) > 1:
            assert row["density"] == nx.density(inside)
        else:
            assert math.isnan(row["density"]) and nx.density(inside) == 0
        volume = nx.volume(graph, community)
        rest = 2 * graph.number_of_edges() - volume
        if min(volume, rest) > 0:
            assert row["conductance"] == nx.conductance(graph, community)
        else:
            assert math.isnan(row["conductance"])
            with pytest.raises(ZeroDivisionError):
                nx.conductance(graph, community)
        m = graph.number_of_edges()
        assert row["modularity_share"] == pytest.approx(inside.number_of_edges() / m - (volume / (2 * m)) ** 2)
    assert table["modularity_share"].sum() == pytest.approx(partition.modularity, abs=1e-15)
    assert partition.modularity == pytest.approx(nx.community.modularity(graph, partition.communities), abs=1e-12)


def test_a_multigraph_community_can_be_denser_than_simple():
    """A repeated pair and a self-loop count as internal edges: the density
    of the pair {a, b} with two edges between them and a loop is 3."""
    table = zyrt.detect([("a", "b"), ("a", "b"), ("b", "b")]).summary()
    assert table.loc[0, "internal_edges"] == 3 and table.loc[0, "density"] == 3.0
    assert table.loc[0, "cut_edges"] == 0


def test_summary_without_pandas_or_without_edges():
    partition = zyrt.detect(_multigraph(EDGES, ["z"]))
    columns = partition.summary(as_frame=False)
    assert list(columns) == ["community", *partition.summary().columns]
    for name, values in columns.items():
        expected = partition.summary().reset_index()[name].to_numpy()
        np.testing.assert_array_equal(values, expected)
    empty = zyrt.detect(nx.empty_graph(3)).summary()
    assert empty["size"].tolist() == [1, 1, 1] and empty["modularity_share"].isna().all()
    assert len(zyrt.detect([]).summary()) == 0


def test_summary_names_the_extra_when_pandas_is_missing():
    code = (
        "import sys; sys.modules['pandas'] = None\n"
        "import zyrt\n"
        "partition = zyrt.detect([(1, 2), (2, 3)])\n"
        "print(partition.summary(as_frame=False)['size'].tolist())\n"
        "try:\n"
        "    partition.summary()\n"
        "except ImportError as error:\n"
        "    print(error)\n"
    )
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, check=True, text=True)
    assert result.stdout.splitlines() == [
        "[3]",
        "Partition.summary() gives a pandas DataFrame: install pandas (pip install 'zyrt[pandas]'), "
        "or call summary(as_frame=False) for a dict of numpy arrays",
    ]


def test_the_counts_come_from_detection_and_follow_relabelling():
    """The summary is made from the counts that modularity took, without the
    graph; after relabel_like its rows carry the new numbers."""
    club = zyrt.karate_club()
    before = zyrt.detect(club.edges)
    after = zyrt.detect([edge for edge in club.edges if edge != (1, 5)]).relabel_like(before)
    table = after.summary()
    assert table.index.tolist() == [0, 2, 3, 4, 5]
    for number, row in table.iterrows():
        members = [node for node, community in after.membership.items() if community == number]
        assert row["size"] == len(members)
    assert table["modularity_share"].sum() == pytest.approx(after.modularity, abs=1e-15)


def test_json_chunks_give_json_dumps_text_with_nan_as_null(monkeypatch):
    monkeypatch.setattr(json_chunks_module, "_VALUES_PER_CHUNK", 3)
    document = {
        "name": "é",
        "sizes": np.arange(8),
        "inner": {"ratio": np.array([0.5, math.nan, 1 / 3, 2.0]), "empty": np.array([], dtype=np.float64)},
        "list": [1, None],
    }
    text = "".join(json_chunks(document))
    plain = {
        "name": "é",
        "sizes": list(range(8)),
        "inner": {"ratio": [0.5, None, 1 / 3, 2.0], "empty": []},
        "list": [1, None],
    }
    assert text == json.dumps(plain, ensure_ascii=False)


def test_command_summary_table_and_stats(tmp_path):
    graph = tmp_path / "graph.txt"
    graph.write_text("".join(f"{u} {v}\n" for u, v in zyrt.karate_club().edges))
    expected = zyrt.detect(zyrt.read_edge_list(graph)).summary()

    result = run_zyrt(graph, "--summary", "3", "--stats", "stats.json", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    lines = result.stderr.splitlines()
    start = lines.index("  largest      3 of 6 communities")
    heading, *rows = lines[start + 1 : start + 5]
    assert heading.split() == [
        "community", "nodes", "internal", "edges", "cut", "edges", "density", "conductance", "modularity", "share",
    ]  # fmt: skip
    largest = expected.sort_values("size", ascending=False, kind="stable").head(3)
    for line, (number, row) in zip(rows, largest.iterrows(), strict=True):
        assert line.split() == [
            str(number), str(int(row["size"])), str(int(row["internal_edges"])), str(int(row["cut_edges"])),
            f"{row['density']:.3f}", f"{row['conductance']:.3f}", f"{row['modularity_share']:.4f}",
        ]  # fmt: skip

    stats = json.loads((tmp_path / "stats.json").read_text())
    table = pd.DataFrame(stats["community_summary"]).set_index("community")
    pd.testing.assert_frame_equal(table, expected, check_dtype=False)
    assert stats["community_sizes"] == expected["size"].tolist()

    plain = run_zyrt(graph, cwd=tmp_path).stderr
    assert "largest      " not in plain and plain.splitlines()[1].startswith("  communities  6")
    as_json = json.loads(run_zyrt(graph, "--summary", "json", cwd=tmp_path).stderr)
    assert as_json["community_summary"] == stats["community_summary"]


@pytest.mark.parametrize(
    ("value", "message"),
    [("0", "at least 1, not 0"), ("-2", "at least 1, not -2"), ("table", "expected text, json or a number")],
)
def test_command_summary_refuses_other_values(tmp_path, value, message):
    result = run_zyrt("--summary", value, cwd=tmp_path)
    assert result.returncode == 2 and message in result.stderr and result.stdout == ""
