"""detect(graph, weight=...): whole-number weights are multiplicities, so a
weighted graph gives exactly what the graph with each pair repeated w times
in its place gives; the weights are checked once, with one line of advice."""

import contextlib
import io
import itertools
import json
import math
import random
import warnings

import igraph
import networkit as nk
import networkx as nx
import numpy as np
import pandas as pd
import polars as pl
import pyarrow as pa
import pytest
import scipy.sparse

import core_or_reference
import test_differential as differential
import zyrt
from command_line import run_zyrt
from zyrt import _native
from zyrt._impl import cli

# Two groups joined by a light bridge, a self-loop of weight 2, and a pair of
# weight 0 whose endpoints appear nowhere else (so they stay isolated nodes).
TRIPLES = [
    ("a", "b", 3), ("a", "c", 1), ("b", "c", 2), ("c", "d", 1), ("x", "y", 0),
    ("d", "e", 4), ("d", "f", 1), ("e", "f", 2), ("f", "f", 2), ("b", "d", 1),
]  # fmt: skip
# The same shape on node ids, in row-major order above the diagonal, as a
# symmetric matrix lists them.
ID_TRIPLES = [
    (0, 1, 3), (0, 2, 1), (1, 2, 2), (1, 3, 1), (2, 3, 1),
    (3, 4, 4), (3, 5, 1), (4, 5, 2), (5, 5, 2), (6, 7, 0),
]  # fmt: skip


def first_appearance(triples):
    return list(dict.fromkeys(label for u, v, _ in triples for label in (u, v)))


def expected(labels, triples):
    """The membership (in order), labels and modularity of the explicitly
    expanded graph: the detector's own answer for the repeated pairs, and the
    package's modularity of the same multigraph without weights."""
    ids = {label: position for position, label in enumerate(labels)}
    expanded = [(ids[u], ids[v]) for u, v, w in triples for _ in range(int(w))]
    result = core_or_reference.fit_predict(len(labels), expanded)
    multigraph = nx.MultiGraph()
    multigraph.add_nodes_from(range(len(labels)))
    multigraph.add_edges_from(expanded)
    modularity = zyrt.detect(multigraph).modularity
    return [(labels[node], community) for node, community in result.items()], modularity


def check(partition, labels, triples):
    membership, modularity = expected(labels, triples)
    assert list(partition.membership.items()) == membership
    assert partition.nodes == labels
    assert partition.labels.tolist() == [dict(membership)[label] for label in labels]
    assert partition.modularity == modularity or (math.isnan(modularity) and math.isnan(partition.modularity))


def networkx_graph(kind):
    graph = kind()
    graph.add_weighted_edges_from(TRIPLES)
    return graph


def networkit_graph():
    graph = nk.Graph(8, weighted=True)
    for u, v, w in ID_TRIPLES:
        graph.addEdge(u, v, w)
    return graph


def sparse_matrix():
    rows, columns, values = zip(*[(u, v, w) for u, v, w in ID_TRIPLES if w], strict=True)
    upper = scipy.sparse.coo_array((values, (rows, columns)), shape=(8, 8))
    return scipy.sparse.csr_array(upper + scipy.sparse.triu(upper, k=1).T)


def frame():
    return pd.DataFrame(TRIPLES, columns=["source", "target", "w"])


# (make the graph, weight=, its labels, its weighted edges in its own order)
FORMS = {
    "triples": (lambda: TRIPLES, True, lambda _: first_appearance(TRIPLES), lambda _: TRIPLES),
    "triples by any name": (lambda: iter(TRIPLES), "w", lambda _: first_appearance(TRIPLES), lambda _: TRIPLES),
    "array": (
        lambda: np.array(ID_TRIPLES, dtype=np.int64),
        True,
        lambda _: first_appearance(ID_TRIPLES),
        lambda _: ID_TRIPLES,
    ),
    "networkx": (
        lambda: networkx_graph(nx.Graph),
        "weight",
        list,
        lambda graph: list(graph.edges(data="weight")),
    ),
    "networkx multigraph": (
        lambda: networkx_graph(nx.MultiGraph),
        "weight",
        list,
        lambda graph: list(graph.edges(data="weight")),
    ),
    "igraph": (
        lambda: igraph.Graph.TupleList(TRIPLES, weights=True),
        "weight",
        lambda graph: graph.vs["name"],
        lambda graph: [
            (graph.vs[u]["name"], graph.vs[v]["name"], w)
            for (u, v), w in zip(graph.get_edgelist(), graph.es["weight"], strict=True)
        ],
    ),
    "networkit": (networkit_graph, True, lambda _: list(range(8)), lambda graph: list(graph.iterEdgesWeights())),
    "scipy": (sparse_matrix, True, lambda _: list(range(8)), lambda _: [t for t in ID_TRIPLES if t[2]]),
    "pandas": (frame, "w", lambda _: first_appearance(TRIPLES), lambda _: TRIPLES),
    "pyarrow": (lambda: pa.Table.from_pandas(frame()), "w", lambda _: first_appearance(TRIPLES), lambda _: TRIPLES),
    "polars": (lambda: pl.from_pandas(frame()), "w", lambda _: first_appearance(TRIPLES), lambda _: TRIPLES),
}


@pytest.mark.parametrize("form", FORMS)
def test_weights_give_exactly_the_expanded_graph(form):
    make, weight, labels_of, triples_of = FORMS[form]
    graph = make()
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # the weights asked for are used, not warned about
        partition = zyrt.detect(graph, weight=weight)
    graph = make()
    check(partition, labels_of(graph), triples_of(graph))


def test_a_real_weighted_graph_gives_exactly_its_expanded_graph():
    graph = nx.les_miserables_graph()  # co-appearances in chapters: weights 1 to 31
    assert max(w for _, _, w in graph.edges(data="weight")) > 1
    check(zyrt.detect(graph, weight="weight"), list(graph.nodes), list(graph.edges(data="weight")))


@pytest.mark.parametrize("family", sorted(differential.FAMILIES))
def test_generated_families_with_weights_give_exactly_their_expanded_graphs(family):
    rng = random.Random(f"weights-{family}")
    for graph in itertools.islice(differential.FAMILIES[family](rng), 12):
        _, edges = graph
        triples = [(u, v, rng.choice((0, 1, 1, 2, 3, 7))) for u, v in edges]
        check(zyrt.detect(triples, weight=True), first_appearance(triples), triples)


def test_weights_change_the_result_and_weight_zero_keeps_its_nodes():
    weighted = zyrt.detect(TRIPLES, weight=True)
    with pytest.warns(zyrt.WeightsIgnoredWarning):
        unweighted = zyrt.detect(TRIPLES)
    assert weighted.modularity != unweighted.modularity
    assert {"x", "y"} <= set(weighted.nodes)
    assert weighted.membership["x"] != weighted.membership["y"]  # no edge joins them


def test_modularity_is_networkx_weighted_modularity():
    graph = networkx_graph(nx.Graph)
    partition = zyrt.detect(graph, weight="weight")
    expected_modularity = nx.community.modularity(graph, partition.communities, weight="weight")
    assert partition.modularity == pytest.approx(expected_modularity, rel=1e-12)
    unweighted = nx.community.modularity(graph, partition.communities, weight=None)
    assert partition.modularity != pytest.approx(unweighted)
    # Any partition, scored with the weights, is the same figure.
    other = [{"a", "b", "c"}, {"d", "e", "f"}, {"x", "y"}]
    scored = zyrt.modularity(graph, other, weight="weight")
    assert scored == pytest.approx(nx.community.modularity(graph, other, weight="weight"), rel=1e-12)
    assert zyrt.modularity(graph, partition, weight="weight") == partition.modularity


def test_a_missing_networkx_attribute_weighs_one_and_booleans_count_as_numbers():
    graph = nx.Graph([("a", "b"), ("b", "c")])
    graph.add_edge("c", "a", weight=2)
    graph.add_edge("c", "d", weight=True)
    graph.add_edge("d", "e", weight=False)
    partition = zyrt.detect(graph, weight="weight")
    triples = [(u, v, {True: 1, False: 0}.get(w, w)) for u, v, w in graph.edges(data="weight", default=1)]
    check(partition, list(graph), triples)


def test_weights_of_floats_that_are_whole_numbers_are_taken():
    as_floats = [(u, v, float(w)) for u, v, w in TRIPLES]
    assert zyrt.detect(as_floats, weight=True) == zyrt.detect(TRIPLES, weight=True)


LIMIT = 2**31 - 1


@pytest.mark.parametrize(
    ("weights", "message"),
    [
        ([1, -2, 1], "the weights: the weight of edge 1, -2, is negative; "),
        ([1, 1, 0.5], "the weights: the weight of edge 2, 0.5, is fractional; "),
        ([1, float("nan"), 1], "the weights: the weight of edge 1, nan, is not finite; "),
        ([float("inf"), 1, 1], "the weights: the weight of edge 0, inf, is not finite; "),
        ([1, None, 1], "the weights must be numbers, not None; "),
        ([1, "2", 1], "the weights must be numbers, not '2'; "),
        ([1, 1j, 1], "the weights must be numbers, not 1j; "),
        ([LIMIT + 1, 0, 0], f"the weights: the weight of edge 0, {LIMIT + 1}, is more than the detector's limit of"),
        ([LIMIT, 1, 0], f"the weights sum to {LIMIT + 1} edges, more than the detector's limit of {LIMIT}: "),
        ([2**64, 0, 0], "the weights: the weight of edge 0, 1.8446744073709552e+19, is more than the detector's"),
    ],
)
def test_weights_that_mean_nothing_are_refused_in_one_line(weights, message):
    triples = [(u, v, w) for (u, v), w in zip([("a", "b"), ("b", "c"), ("c", "a")], weights, strict=True)]
    with pytest.raises(ValueError) as raised:  # noqa: PT011 (the message is checked below)
        zyrt.detect(triples, weight=True)
    text = str(raised.value)
    assert text.startswith(message)
    assert "\n" not in text
    if "limit" not in message:
        assert "round or scale them yourself" in text


@pytest.mark.parametrize(
    ("graph", "weight", "error", "message"),
    [
        (
            networkx_graph(nx.Graph),
            True,
            TypeError,
            'names the edge attribute that holds the weights, such as weight="',
        ),
        (igraph.Graph.TupleList(TRIPLES, weights=True), "w", ValueError, "the graph's edges have no attribute 'w'"),
        (frame(), "weight", ValueError, "the DataFrame has no column 'weight' for the weights"),
        (frame(), True, TypeError, "names the DataFrame's column of the weights"),
        (frame(), "source", ValueError, "weight names the endpoint column 'source'"),
        (pa.Table.from_pandas(frame()), "x", ValueError, "the Table has no column 'x' for the weights"),
        ([("a", "b"), ("b", "c")], True, ValueError, "weight=True reads the third value of (u, v, weight) triples"),
        ([("a", "b", 1), ("b", "c")], True, ValueError, "edge 1 has no weight"),
        (np.array([[0, 1], [1, 2]]), True, ValueError, "weight=True reads the third column of an (m, 3) edge array"),
        (networkx_graph(nx.Graph).edges, "weight", TypeError, "weight= takes the graph, not its edges"),
    ],
)
def test_weights_that_cannot_be_found_are_refused(graph, weight, error, message):
    with pytest.raises(error) as raised:
        zyrt.detect(graph, weight=weight)
    assert message in str(raised.value)


def test_asymmetric_matrix_values_are_refused():
    matrix = scipy.sparse.csr_array(np.array([[0, 2], [1, 0]]))
    with pytest.raises(ValueError, match="values are not symmetric"):
        zyrt.detect(matrix, weight=True)


def test_an_unweighted_networkit_graph_has_weights_of_one():
    graph = nk.Graph(3)
    graph.addEdge(0, 1)
    graph.addEdge(1, 2)
    assert zyrt.detect(graph, weight=True) == zyrt.detect(graph)


def test_weight_false_is_no_weight():
    with pytest.warns(zyrt.WeightsIgnoredWarning):
        assert zyrt.detect(TRIPLES, weight=False) == zyrt.detect([(u, v) for u, v, _ in TRIPLES])
    # For groups too, where a key column named 0 (equal to False) is no weight column.
    frame = pd.DataFrame({0: [1, 1, 2, 2], "source": ["a", "b", "c", "d"], "target": ["b", "c", "d", "a"]})
    unweighted = zyrt.detect_groups(frame, 0)
    for result in (zyrt.detect_groups(frame, 0, weight=False), zyrt.detect_groups(frame, [0], weight=False)):
        pd.testing.assert_frame_equal(result.assignments, unweighted.assignments)
        pd.testing.assert_frame_equal(result.summary, unweighted.summary)


def as_pandas(table):
    return table if isinstance(table, pd.DataFrame) else table.to_pandas()


@pytest.mark.parametrize("to_table", [lambda frame: frame, pa.Table.from_pandas], ids=["pandas", "pyarrow"])
def test_groups_are_each_the_detection_of_their_expanded_rows(to_table):
    rows = pd.DataFrame([(day, *triple) for triple in TRIPLES for day in (1, 2)], columns=["day", "s", "t", "w"])
    rows.loc[rows["day"] == 2, "w"] = rows["w"] % 2  # another graph on day 2
    assignments, summary = map(
        as_pandas, zyrt.detect_groups(to_table(rows), by="day", source="s", target="t", weight="w")
    )
    for position, day in enumerate((1, 2)):
        triples = list(rows[rows["day"] == day][["s", "t", "w"]].itertuples(index=False, name=None))
        membership, modularity = expected(first_appearance(triples), triples)
        group = assignments[assignments["day"] == day]
        assert list(zip(group["node"], group["community"], strict=True)) == sorted(
            membership, key=lambda item: first_appearance(triples).index(item[0])
        )
        assert summary["modularity"][position] == modularity
        assert summary["edges"][position] == len(triples)


def test_a_weight_column_for_groups_is_checked_with_the_group_named():
    rows = pd.DataFrame({"day": [1, 2], "s": ["a", "b"], "t": ["b", "c"], "w": [1, -1]})
    with pytest.raises(ValueError, match=r"^group day=2: the weights: the weight of edge 0, -1, is negative; "):
        zyrt.detect_groups(rows, by="day", source="s", target="t", weight="w")
    with pytest.raises(ValueError, match="named both as a group key and as the weight column"):
        zyrt.detect_groups(rows, by="day", source="s", target="t", weight="day")


# The command: --weights gives the rows of the file with each edge repeated.

GRAPH_EDGES = [("a", "b", 3), ("a", "c", 1), ("b", "c", 2), ("c", "d", 1), ("d", "e", 4), ("d", "f", 1), ("e", "f", 2)]


def weighted_and_expanded(kind):
    graph = kind()
    graph.add_weighted_edges_from(GRAPH_EDGES)
    graph.add_edge("c", "x", weight=0)  # x stays a node, alone
    graph.add_edge("f", "f")  # no weight: 1
    expanded = nx.MultiGraph()
    expanded.add_nodes_from(graph)
    for u, v, w in graph.edges(data="weight", default=1):
        expanded.add_edges_from([(u, v)] * w)
    return graph, expanded


def write_pajek(path, triples, labels):
    lines = [f"*Vertices {len(labels)}", *(f'{i + 1} "{label}"' for i, label in enumerate(labels)), "*Edges"]
    number = {label: i + 1 for i, label in enumerate(labels)}
    lines += [f"{number[u]} {number[v]}" + ("" if w is None else f" {w}") for u, v, w in triples]
    path.write_text("\n".join(lines) + "\n")


def write_files(tmp_path, file_format):
    """(the weighted file, the expanded one) in file_format."""
    weighted_file, expanded_file = tmp_path / f"weighted.{file_format}", tmp_path / f"expanded.{file_format}"
    graph, expanded = weighted_and_expanded(nx.Graph)
    if file_format in ("gml", "graphml"):
        write = nx.write_gml if file_format == "gml" else nx.write_graphml
        write(graph, weighted_file)
        write(expanded, expanded_file)
    elif file_format == "mtx":
        weighted = [f"{v + 1} {u + 1} {w}" for u, v, w in ID_TRIPLES]
        expanded = [f"{v + 1} {u + 1}" for u, v, w in ID_TRIPLES for _ in range(w)]
        for path, field, entries in ((weighted_file, "integer", weighted), (expanded_file, "pattern", expanded)):
            banner = f"%%MatrixMarket matrix coordinate {field} symmetric"
            path.write_text("\n".join([banner, f"8 8 {len(entries)}", *entries]) + "\n")
    elif file_format == "tsv":
        weighted_file.write_text("".join(f"{u}\t{v}\t{w}\n" for u, v, w in GRAPH_EDGES))
        expanded_file.write_text("".join(f"{u}\t{v}\n" for u, v, w in GRAPH_EDGES for _ in range(w)))
    elif file_format == "metis":
        number = {label: i + 1 for i, label in enumerate(first_appearance(GRAPH_EDGES))}
        weighted_lists = {vertex: [] for vertex in number.values()}
        for u, v, w in GRAPH_EDGES:
            weighted_lists[number[u]].append((number[v], w))
            weighted_lists[number[v]].append((number[u], w))
        weighted_file.write_text(
            f"{len(number)} {len(GRAPH_EDGES)} 1\n"
            + "".join(" ".join(f"{n} {w}" for n, w in listed) + "\n" for listed in weighted_lists.values())
        )
        expanded_file.write_text(
            f"{len(number)} {sum(w for _, _, w in GRAPH_EDGES)}\n"
            + "".join(
                " ".join(f"{n}" for n, w in listed for _ in range(w)) + "\n" for listed in weighted_lists.values()
            )
        )
    elif file_format == "net":
        write_pajek(weighted_file, [(u, v, w) for u, v, w in graph.edges(data="weight")], list(graph))
        write_pajek(expanded_file, [(u, v, None) for u, v in expanded.edges()], list(graph))
    else:
        rows = pd.DataFrame(GRAPH_EDGES, columns=["source", "target", "calls"])
        rows.to_parquet(weighted_file)
        rows.loc[rows.index.repeat(rows["calls"]), ["source", "target"]].to_parquet(expanded_file, index=False)
    return weighted_file, expanded_file


@pytest.mark.parametrize(
    ("file_format", "options"),
    [
        ("gml", ["--weights"]),
        ("graphml", ["--weights"]),
        ("net", ["--weights"]),
        ("mtx", ["--weights"]),
        ("tsv", ["--weights"]),
        ("metis", ["--weights"]),
        ("parquet", ["--weight-column", "calls"]),
    ],
)
def test_the_command_reads_weights_as_repeated_edges(tmp_path, file_format, options):
    weighted_file, expanded_file = write_files(tmp_path, file_format)
    weighted = run_zyrt(weighted_file, *options, "-f", "json", "--summary", "json", cwd=tmp_path)
    expanded = run_zyrt(expanded_file, "-f", "json", "--summary", "json", cwd=tmp_path)
    assert weighted.returncode == expanded.returncode == 0, weighted.stderr + expanded.stderr
    assert weighted.stdout == expanded.stdout
    assert json.loads(weighted.stderr)["modularity"] == json.loads(expanded.stderr)["modularity"]
    unweighted = run_zyrt(weighted_file, "--summary", "json", cwd=tmp_path).stderr.splitlines()
    assert "not used" in unweighted[0]  # the warning without --weights
    assert json.loads(unweighted[-1])["modularity"] != json.loads(weighted.stderr)["modularity"]


@pytest.mark.parametrize(
    ("content", "options", "message"),
    [
        (
            "1 2 3\n2 3 1\n",
            ["--input-format", "adjlist", "--weights"],
            " is an adjacency list file, whose weights are not read: --weights reads those of edge list, Matrix "
            "Market, METIS, Pajek, GML",
        ),
        ("1 2\n", ["--weight-column", "w"], " is an edge list file: --weight-column names a Parquet column"),
        (
            "*Vertices 2\n*Edges\n1 2 -1\n",
            ["--weights"],
            ": the weights: the weight of edge 0, -1.0, is negative; weights count parallel edges",
        ),
        ("*Vertices 2\n*Edges\n1 2 0.5\n", ["--weights"], ": the weights: the weight of edge 0, 0.5, is fractional"),
        ("*Vertices 2\n*Edges\n1 2 heavy\n", ["--weights"], ": expected a number as the weight of an edge: 'heavy'"),
        (
            "%%MatrixMarket matrix coordinate integer general\n2 2 2\n1 2 3\n2 1 2\n",
            ["--weights"],
            ": the values of entries (1, 2) and (2, 1) differ: an edge would have two weights",
        ),
        (
            "%%MatrixMarket matrix coordinate real symmetric\n2 2 1\n2 1 1.5\n",
            ["--weights"],
            ": the weights: the weight of edge 0, 1.5, is fractional",
        ),
    ],
)
def test_the_command_refuses_weights_it_cannot_use(tmp_path, content, options, message):
    (tmp_path / "edges.txt").write_text(content)
    result = run_zyrt("edges.txt", *options, cwd=tmp_path)
    assert result.returncode != 0
    assert result.stderr.startswith(f"zyrt: error: 'edges.txt'{message}")
    assert result.stderr.count("\n") == 1


def test_the_command_wants_a_weight_column_for_parquet_and_an_input(tmp_path):
    weighted_file, _ = write_files(tmp_path, "parquet")
    result = run_zyrt(weighted_file, "--weights", cwd=tmp_path)
    assert "is a Parquet table: name its column of weights with --weight-column NAME" in result.stderr
    result = run_zyrt(weighted_file, "--weight-column", "source", cwd=tmp_path)
    assert "--weight-column names the endpoint column 'source'" in result.stderr
    result = run_zyrt(weighted_file, "--weight-column", "nope", cwd=tmp_path)
    assert "the table has no column 'nope' for --weight-column" in result.stderr
    assert "karate club has none" in run_zyrt("--weights", cwd=tmp_path).stderr


# The native readers' weights: an edge list's third field, METIS edge weights
# and Matrix Market values, read as Python's float() reads them.

# TRIPLES' weights, each written another way that float() reads as the same
# whole number.
SPELLINGS = ["3", "1.0", "+2", "1e0", "0.0", "4.", "1", "2.000", "2E0", "1"]


def edge_list_text(layout):
    """TRIPLES as an edge list of the layout, with a comment, and a line
    without an edge where the format lets one be."""
    if layout == "tabs":
        lines = [f"{u}\t{v}\t{w}" for (u, v, _), w in zip(TRIPLES, SPELLINGS, strict=True)]
        return "# weighted\n" + "\n".join(lines) + "\n"
    if layout == "csv with a header":
        lines = [f'"{u}", {v} ,"{w}",extra' for (u, v, _), w in zip(TRIPLES, SPELLINGS, strict=True)]
        return "source,target,weight,note\n" + "\r\n".join(lines) + "\r\n,,\n"
    lines = [f"  {u} {v}   {w} " for (u, v, _), w in zip(TRIPLES, SPELLINGS, strict=True)]
    return "% weighted\n\n" + "\n".join(lines)  # no line end at the end


@pytest.mark.parametrize("layout", ["tabs", "csv with a header", "blanks"])
def test_an_edge_list_with_weights_gives_the_expanded_graph(tmp_path, layout):
    path = tmp_path / "edges.txt"
    path.write_text(edge_list_text(layout))
    graph = zyrt.read_edge_list(path, weights=True)
    assert graph.weights.tolist() == [float(w) for w in SPELLINGS]
    check(zyrt.detect(graph, weight=True), first_appearance(TRIPLES), TRIPLES)
    with pytest.warns(zyrt.WeightsIgnoredWarning):
        unweighted = zyrt.detect(zyrt.read_edge_list(path))
    assert unweighted.modularity != zyrt.detect(graph, weight=True).modularity


def test_integer_ids_and_any_number_of_threads_read_the_same_weights():
    """Blocks read on threads of their own, and a text label found late
    (after which all is read again as text), keep each weight with its edge;
    so do blocks that hold no edge at all (the first one's memory becomes
    the array of weights)."""
    integer_lines = "".join(f"{u} {v} {w}\n" for u, v, w in ID_TRIPLES * 50)
    for data in (integer_lines, integer_lines + "x y 7\n", "# none\n" * 300 + integer_lines + "\n" * 300):
        results = [
            _native.read_edge_list(data.encode(), weights=True, threads=threads, min_block_bytes=1)
            for threads in (1, 3, 8)
        ]
        expected_weights = [float(w) for _, _, w in ID_TRIPLES * 50] + ([7.0] if "x" in data else [])
        for result in results:
            assert result["weights"].tolist() == expected_weights
            assert result["edges"].tolist() == results[0]["edges"].tolist()
    graph = zyrt.read_edge_list(io.BytesIO(integer_lines.encode()), weights=True, threads=1)
    check(zyrt.detect(graph, weight=True), first_appearance(ID_TRIPLES), ID_TRIPLES * 50)


def test_weights_are_read_as_python_reads_numbers():
    texts = [
        "7", "-0", "+2", "2.5", ".5", "5.", "1e3", "1E-3", "-1.5e+2", "0.1", "nan", "-Inf", "infinity",
        "1e400", "1e-400", "9" * 400, "0." + "0" * 30 + "1", "123456789012345678901234567890",
        "9007199254740993", "0.1000000000000000055511151231257827021181583404541015625", "2.0000000000000000001",
        "007", "999999999999999999", "18446744073709551617",
    ]  # fmt: skip
    for ends in ("a b ", "1 2 ", "1\t2\t"):  # text labels, and the integer lines' own path
        data = "".join(f"{ends}{text}\n" for text in texts).encode()
        weights = _native.read_edge_list(data, weights=True)["weights"].tolist()
        assert [repr(weight) for weight in weights] == [repr(float(text)) for text in texts]


# (file name, its text, what the message says, the line it names: None for the whole input)
REFUSALS = [
    ("graph.txt", "1 2 3\n2 3\n", "expected a weight after the two node labels: '2 3'", 2),
    ("graph.txt", "a,b,3\nb,c,\n", "expected a weight after the two node labels: 'b,c,'", 2),
    ("graph.txt", "a\tb\t\t\n", "expected a weight after the two node labels", 1),
    ("graph.txt", "1 2 3\n# c\n2 3 heavy\n", "expected a number as the edge's weight: '2 3 heavy'", 3),
    ("graph.txt", "1 2 0x10\n", "expected a number as the edge's weight", 1),
    ("graph.txt", "1 2 1_000\n", "expected a number as the edge's weight", 1),
    ("graph.txt", "1 2 3e\n", "expected a number as the edge's weight", 1),
    ("graph.txt", 'a,b,"3\n', "unexpected end of data", 1),
    ("graph.txt", "1 2 1\n2 3 -1\n", "the weights: the weight of edge 1, -1.0, is negative", None),
    ("graph.txt", "1 2 2.5\n", "the weights: the weight of edge 0, 2.5, is fractional", None),
    ("graph.txt", "1 2 NaN\n", "the weights: the weight of edge 0, nan, is not finite", None),
    ("graph.txt", "1 2 " + "9" * 400 + "\n", "the weights: the weight of edge 0, inf, is not finite", None),
    (
        "graph.txt",
        "1 2 1e12\n",
        "the weight of edge 0, 1000000000000.0, is more than the detector's limit of 2147483647",
        None,
    ),
    (
        "graph.txt",
        "1 2 2000000000\n2 3 2000000000\n",
        "the weights sum to 4000000000 edges, more than the detector's limit",
        None,
    ),
    (
        "graph.mtx",
        "%%MatrixMarket matrix coordinate real general\n2 2 1\n1 2 heavy\n",
        "expected a number as the entry's value: '1 2 heavy'",
        3,
    ),
    (
        "graph.mtx",
        "%%MatrixMarket matrix coordinate real general\n2 2 2\n1 2 NaN\n2 1 -nan\n",
        "the weights: the weight of edge 0, nan, is not finite",
        None,
    ),
    (
        "graph.metis",
        "% m\n3 2 1\n2 5\n1 5 3 x\n2 7\n",
        "expected a number as the weight of the edge to vertex 3: '1 5 3 x'",
        4,
    ),
    (
        "graph.metis",
        "3 2 1\n2 5\n1 4 3 7\n2 7\n",
        "vertices 1 and 2 give the edge between them different weights",
        None,
    ),
    ("graph.metis", "3 2 1\n2 5\n1 5 3 -7\n2 -7\n", "the weights: the weight of edge 1, -7.0, is negative", None),
]


@pytest.mark.parametrize(("name", "text", "message", "line"), REFUSALS)
def test_weights_that_cannot_be_used_are_refused_with_their_line(tmp_path, name, text, message, line):
    path = tmp_path / name
    path.write_text(text)
    error = io.StringIO()
    with contextlib.redirect_stderr(error):
        status = cli.main([str(path), "--weights", "-q", "-o", str(tmp_path / "rows.tsv")])
    assert status != 0
    place = f"'{path}'" + ("" if line is None else f", line {line}")
    assert error.getvalue().startswith(f"zyrt: error: {place}:") or error.getvalue().startswith(
        f"zyrt: error: {place} "
    )
    assert message in error.getvalue()
    assert error.getvalue().count("\n") == 1
    assert not (tmp_path / "rows.tsv").exists()


def test_without_weights_the_edge_list_reader_ignores_the_third_column(tmp_path):
    data = b"source target note\na b heavy\nb c -\n"
    result = _native.read_edge_list(data)
    assert result["weights"] is None and result["has_extra_columns"]
    assert zyrt.read_edge_list(io.BytesIO(data)).weights is None
    with pytest.raises(
        TypeError, match=r"without its weights: read the file with zyrt.read_edge_list\(\.\.\., weights="
    ):
        zyrt.detect(zyrt.read_edge_list(io.BytesIO(data)), weight=True)
    with pytest.raises(TypeError, match="weights must be True or False"):
        zyrt.read_edge_list(io.BytesIO(data), weights="yes")
