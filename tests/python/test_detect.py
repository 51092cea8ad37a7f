"""zyrt.detect(): every kind of graph gives what the native module gives for
the same node ids and edge order, in the caller's labels."""

import ast
import math
import subprocess
import sys
import warnings
import weakref

import igraph
import networkit as nk
import networkx as nx
import numpy as np
import pandas as pd
import polars as pl
import pyarrow as pa
import pytest
import scipy.sparse
from hypothesis import given, settings
from hypothesis import strategies as st

import core_or_reference
import zyrt

# Two dense groups with a bridge, a repeated pair and a self-loop, so that
# multigraph edges reach the detector.
EDGES = [
    ("a", "b"), ("a", "c"), ("b", "c"), ("c", "d"), ("b", "d"),
    ("e", "f"), ("e", "g"), ("f", "g"), ("g", "h"), ("f", "h"),
    ("d", "e"), ("a", "b"), ("h", "h"),
]  # fmt: skip
INTEGER_EDGES = [(10, 3), (3, 7), (7, 10), (20, 21), (21, 22), (22, 20), (7, 20), (3, 10), (5, 5)]


def first_appearance_ids(edges):
    labels = list(dict.fromkeys(label for edge in edges for label in edge))
    ids = {label: position for position, label in enumerate(labels)}
    return labels, [(ids[u], ids[v]) for u, v in edges]


def graph_ids(nodes, edges):
    ids = {label: position for position, label in enumerate(nodes)}
    return list(nodes), [(ids[u], ids[v]) for u, v in edges]


def check(partition, labels, id_edges, max_iter=50):
    """The native module's answer for these ids, in labels: the same
    membership in the same order; communities, sizes, and labels in the
    order of the ids, agree with it."""
    result = core_or_reference.fit_predict(len(labels), id_edges, max_iter)
    assert list(partition.membership.items()) == [(labels[node], c) for node, c in result.items()]
    communities = [set() for _ in range(len(set(result.values())))]
    for node, community in result.items():
        communities[community].add(labels[node])
    assert partition.communities == communities
    assert list(partition) == communities and len(partition) == len(communities)
    assert partition.sizes == [len(community) for community in communities]
    assert partition.nodes == labels
    assert partition.labels.tolist() == [result[node] for node in range(len(labels))]


def _matrix(rows):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", PendingDeprecationWarning)
        return np.matrix(rows)


@pytest.fixture
def no_warnings():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        yield


@pytest.mark.parametrize(
    "make",
    [
        pytest.param(lambda: EDGES, id="list of tuples"),
        pytest.param(lambda: [list(edge) for edge in EDGES], id="list of lists"),
        pytest.param(lambda: (edge for edge in EDGES), id="generator"),
        pytest.param(lambda: zip(*zip(*EDGES, strict=True), strict=True), id="zip"),
        pytest.param(lambda: np.array(EDGES), id="array of strings"),
        pytest.param(lambda: nx.MultiGraph(EDGES).edges, id="networkx edge view"),
        pytest.param(lambda: pd.DataFrame(EDGES, columns=["source", "target"]), id="DataFrame"),
        pytest.param(lambda: pa.table({"source": [u for u, _ in EDGES], "target": [v for _, v in EDGES]}), id="Table"),
    ],
)
def test_pairs_of_labels(make, no_warnings):
    check(zyrt.detect(make()), *first_appearance_ids(EDGES))


@pytest.mark.parametrize(
    "make",
    [
        pytest.param(lambda: INTEGER_EDGES, id="list of int pairs"),
        pytest.param(lambda: [[np.int64(u), np.int32(v)] for u, v in INTEGER_EDGES], id="numpy scalars"),
        pytest.param(lambda: iter(INTEGER_EDGES), id="iterator"),
        pytest.param(lambda: np.array(INTEGER_EDGES, dtype=np.int32), id="int32"),
        pytest.param(lambda: np.asfortranarray(np.array(INTEGER_EDGES, dtype=np.int32)), id="int32, Fortran order"),
        pytest.param(lambda: np.array(INTEGER_EDGES, dtype=">i4"), id="int32, big-endian"),
        pytest.param(lambda: np.array(INTEGER_EDGES, dtype=np.uint64), id="uint64"),
        pytest.param(lambda: np.array(INTEGER_EDGES, dtype=np.int8), id="int8"),
        pytest.param(lambda: np.array(INTEGER_EDGES, dtype=np.float64), id="whole floats"),
        pytest.param(lambda: _matrix(INTEGER_EDGES), id="np.matrix"),
        pytest.param(lambda: np.ma.masked_array(INTEGER_EDGES), id="masked array, nothing masked"),
        pytest.param(lambda: pd.DataFrame(INTEGER_EDGES), id="DataFrame, two unnamed columns"),
        pytest.param(lambda: pd.DataFrame(INTEGER_EDGES, dtype="Int64"), id="DataFrame, nullable ints"),
        pytest.param(
            lambda: pa.table({"u": [u for u, _ in INTEGER_EDGES], "v": [v for _, v in INTEGER_EDGES]}),
            id="Table",
        ),
    ],
)
def test_integer_labels(make, no_warnings):
    partition = zyrt.detect(make())
    check(partition, *first_appearance_ids(INTEGER_EDGES))
    assert all(type(label) is int for label in partition.membership)


def test_integer_labels_far_apart():
    """Labels too spread out for a lookup table take the sorting path."""
    edges = [(10**15, -(10**15)), (-(10**15), 7), (7, 10**15), (8, 7)]
    check(zyrt.detect(np.array(edges)), *first_appearance_ids(edges))
    check(zyrt.detect(edges), *first_appearance_ids(edges))


@settings(max_examples=60, deadline=None)
@given(
    st.lists(
        st.tuples(st.integers(-(2**64), 2**64), st.integers(-(2**64), 2**64))
        | st.tuples(st.integers(-5, 5), st.integers(-5, 5))
        | st.tuples(st.sampled_from([True, 2.0, "x", 3, np.int16(4)]), st.integers(0, 4)),
        max_size=30,
    )
)
def test_pairs_number_their_labels_as_a_dict_would(edges):
    """Integer pairs take array operations; anything else (floats, text,
    integers beyond 64 bits) falls back to the loop: the ids are the same."""
    # equal labels, if not always the same objects: True is 1 to a dict, and becomes 1
    check(zyrt.detect(edges), *first_appearance_ids(edges))


def test_networkx_graphs_keep_node_order_and_isolated_nodes():
    graph = nx.Graph()
    graph.add_nodes_from(["lonely", "h", "a"])
    graph.add_edges_from(EDGES)
    partition = zyrt.detect(graph, max_iter=5)
    check(partition, *graph_ids(graph, graph.edges()), max_iter=5)
    assert "lonely" in partition.membership


def test_networkx_multigraph_counts_every_edge():
    graph = nx.MultiGraph(EDGES)
    labels, id_edges = graph_ids(graph, graph.edges())
    assert len(id_edges) == len(EDGES)
    check(zyrt.detect(graph), labels, id_edges)


def test_igraph_graphs_with_and_without_names():
    labels, id_edges = first_appearance_ids(EDGES)
    named = igraph.Graph(n=len(labels) + 1, edges=id_edges)
    named.vs["name"] = labels + ["lonely"]
    check(zyrt.detect(named), labels + ["lonely"], id_edges)
    unnamed = igraph.Graph(n=len(labels), edges=id_edges)
    check(zyrt.detect(unnamed), list(range(len(labels))), id_edges)


def test_networkit_graph_keeps_its_node_ids_and_edge_order():
    graph = nk.Graph(7)
    for u, v in [(0, 1), (1, 2), (2, 0), (4, 5), (5, 6), (6, 4), (2, 4), (1, 1)]:
        graph.addEdge(u, v, checkMultiEdge=False)
    graph.addEdge(0, 1, checkMultiEdge=False)  # a repeated pair counts
    graph.removeNode(3)  # its id is not a node any more
    nodes = [0, 1, 2, 4, 5, 6]
    check(zyrt.detect(graph), *graph_ids(nodes, list(graph.iterEdges())))


@pytest.mark.parametrize("kind", ["csr_array", "coo_matrix", "lil_array"])
def test_scipy_adjacency_matrix(kind, no_warnings):
    """Each non-zero entry on or above the diagonal is one edge, row by row."""
    n = 9
    dense = np.zeros((n, n))
    for u, v in [(0, 1), (0, 2), (1, 2), (2, 3), (4, 5), (4, 6), (5, 6), (6, 7), (3, 4), (8, 8)]:
        dense[u, v] = dense[v, u] = 1
    matrix = getattr(scipy.sparse, kind)(dense)
    id_edges = [(u, v) for u in range(n) for v in range(u, n) if dense[u, v]]
    check(zyrt.detect(matrix), list(range(n)), id_edges)


def test_tables_take_named_columns_and_number_both_columns_together():
    frame = pd.DataFrame({"when": range(len(EDGES)), "to": [v for _, v in EDGES], "from": [u for u, _ in EDGES]})
    with pytest.warns(zyrt.WeightsIgnoredWarning, match=r"other columns \['when'\]"):
        check(zyrt.detect(frame, source="from", target="to"), *first_appearance_ids(EDGES))
    with pytest.warns(zyrt.WeightsIgnoredWarning):
        by_table = zyrt.detect(pa.Table.from_pandas(frame), source="from", target="to")
    check(by_table, *first_appearance_ids(EDGES))
    # one column of integers, one of text: labels of both kinds, as pairs would give
    mixed = [(1, "a"), ("a", 2), (2, 1)]
    check(
        zyrt.detect(pd.DataFrame(mixed, columns=["source", "target"]).astype({"source": object})),
        *first_appearance_ids(mixed),
    )


class _ArrowStream:
    """A table known only by Arrow's C stream interface, as other libraries
    (DuckDB, ...) hand theirs over."""

    def __init__(self, table):
        self._table = table

    def __arrow_c_stream__(self, requested_schema=None):
        return self._table.__arrow_c_stream__(requested_schema)


class _InterchangeOnly:
    """A table known only by the dataframe interchange protocol."""

    def __init__(self, table):
        self._table = table

    def __dataframe__(self, nan_as_null=False, allow_copy=True):
        return self._table.__dataframe__(nan_as_null, allow_copy)


@pytest.mark.parametrize(
    "make",
    [
        pytest.param(lambda frame: pl.from_pandas(frame), id="polars"),
        pytest.param(
            lambda frame: pl.from_pandas(frame).with_columns(pl.col(pl.String).cast(pl.Categorical)),
            id="polars categorical",
        ),
        pytest.param(lambda frame: _ArrowStream(pa.Table.from_pandas(frame)), id="Arrow C stream"),
        pytest.param(lambda frame: _InterchangeOnly(pa.Table.from_pandas(frame)), id="interchange protocol"),
    ],
)
def test_other_tables_through_their_shared_interfaces(make, no_warnings):
    for edges in (EDGES, INTEGER_EDGES):
        frame = pd.DataFrame({"from": [u for u, _ in edges], "to": [v for _, v in edges]})
        check(zyrt.detect(make(frame), source="from", target="to"), *first_appearance_ids(edges))


def test_other_tables_that_cannot_be_read_say_why():
    frame = pl.DataFrame({"source": ["a", None], "target": ["b", "c"]})
    with pytest.raises(ValueError, match="column 'source' has 1 missing values"):
        zyrt.detect(frame)
    with pytest.raises(TypeError, match=r"a polars LazyFrame is a query, not a table: pass lazy_frame.collect\(\)"):
        zyrt.detect(frame.lazy())
    with pytest.raises(TypeError, match=r"cannot read the polars\.Series as a table of edges through Arrow's C stream"):
        zyrt.detect(pl.Series([1, 2]))
    code = (
        "import sys, polars\n"
        "sys.modules['pyarrow'] = None\n"
        "import zyrt\n"
        "try:\n"
        "    zyrt.detect(polars.DataFrame({'source': [1], 'target': [2]}))\n"
        "except ImportError as error:\n"
        "    print(error)\n"
    )
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, check=True, text=True)
    assert result.stdout == (
        "reading a polars.DataFrame as a table of edges needs pyarrow: pip install 'zyrt[pyarrow]'\n"
    )


@pytest.mark.parametrize(
    ("make", "message"),
    [
        pytest.param(lambda: [(u, v, 2.5) for u, v in EDGES], "third value of each", id="triples"),
        pytest.param(lambda: nx.Graph(EDGES).edges(data=True), "edges' data", id="edge data view"),
        pytest.param(
            lambda: np.column_stack([np.array(INTEGER_EDGES), np.ones(9)]),
            "columns after the second",
            id="(m, 3) array",
        ),
        pytest.param(
            lambda: pd.DataFrame({"source": [1, 2], "target": [2, 3], "weight": [1.5, 2]}),
            r"other columns \['weight'\]",
            id="DataFrame",
        ),
        pytest.param(lambda: nx.Graph([(1, 2, {"weight": 3})]), '"weight" attribute', id="networkx"),
        pytest.param(
            lambda: igraph.Graph(n=2, edges=[(0, 1)], edge_attrs={"weight": [3.0]}),
            '"weight" attribute',
            id="igraph",
        ),
        pytest.param(lambda: nk.Graph(2, weighted=True), "edge weights", id="networkit"),
        pytest.param(lambda: scipy.sparse.csr_array(np.array([[0, 2.5], [2.5, 0]])), "values other than 1", id="scipy"),
    ],
)
def test_weights_are_ignored_with_a_warning_of_the_package(make, message):
    with pytest.warns(zyrt.WeightsIgnoredWarning, match=message) as caught:
        zyrt.detect(make())
    assert "unweighted" in str(caught[0].message)
    assert caught[0].filename == __file__  # the caller's line, not the package's


def test_a_graph_without_weights_gives_no_warning(no_warnings):
    zyrt.detect(nx.Graph([(1, 2, {"colour": "red"})]))
    zyrt.detect(igraph.Graph(n=2, edges=[(0, 1)]))
    zyrt.detect(nk.Graph(2))
    zyrt.detect(nx.Graph(EDGES).edges)


def test_modularity_is_newmans_on_the_multigraph():
    partition = zyrt.detect(EDGES)
    expected = nx.community.modularity(nx.MultiGraph(EDGES), partition.communities)
    assert partition.modularity == pytest.approx(expected, abs=1e-12)
    assert math.isnan(zyrt.detect(nx.empty_graph(3)).modularity)


def test_a_partition_reads_like_networkx_communities():
    partition = zyrt.detect(EDGES)
    assert repr(partition) == f"<Partition: 8 nodes in 3 communities, modularity {partition.modularity:.4f}>"
    assert partition[0] == {"a", "b", "c", "d"} and partition[-1] == {"h"}
    assert partition[1:] == [{"e", "f", "g"}, {"h"}]
    assert {"e", "f", "g"} in partition
    assert nx.community.is_partition(nx.MultiGraph(EDGES), partition)
    with pytest.raises(ValueError, match="read-only"):
        partition.labels[0] = 5
    empty = zyrt.detect([])
    assert (len(empty), list(empty), empty.labels.tolist(), empty.membership) == (0, [], [], {})


def test_per_node_objects_are_built_on_first_use_only():
    partition = zyrt.detect(INTEGER_EDGES)
    assert {"membership", "communities", "nodes", "sizes"}.isdisjoint(vars(partition))
    assert partition.membership is partition.membership  # built once, then kept


def test_conversions_to_pandas_networkx_and_igraph():
    graph = nx.Graph()
    graph.add_nodes_from(["lonely", "h"])
    graph.add_edges_from(EDGES)
    partition = zyrt.detect(graph)
    frame = partition.to_pandas()
    assert list(frame.columns) == ["node", "community"]
    assert frame["node"].tolist() == list(graph) and frame["community"].tolist() == partition.labels.tolist()

    other = nx.Graph(reversed(EDGES))  # same nodes, another order
    other.add_node("lonely")
    assert partition.to_networkx(other, "group") is other
    assert nx.get_node_attributes(other, "group") == partition.membership

    named = igraph.Graph.TupleList(EDGES + [("lonely", "lonely")])
    clustering = partition.to_igraph(named)
    assert isinstance(clustering, igraph.VertexClustering)
    assert dict(zip(named.vs["name"], clustering.membership, strict=True)) == partition.membership
    integers = zyrt.detect(igraph.Graph(n=4, edges=[(0, 1), (2, 3)]))
    assert integers.to_igraph(igraph.Graph(n=4)).membership == integers.labels.tolist()

    with pytest.raises(ValueError, match="'lonely' is not in the graph"):
        partition.to_networkx(nx.Graph(EDGES))
    with pytest.raises(ValueError, match="'x' is not in the partition"):
        partition.to_networkx(nx.Graph(EDGES + [("x", "lonely")]))


def test_karate_club_data():
    club = zyrt.karate_club()
    assert len(club.edges) == 78
    assert len({member for edge in club.edges for member in edge}) == 34
    assert set(club.factions) == set(range(1, 35))
    assert club.factions[1] == "Mr. Hi" and club.factions[34] == "Officer"
    assert sorted(club.factions.values()).count("Mr. Hi") == 17
    assert len(zyrt.detect(club.edges).membership) == 34


def _partly_named_igraph():
    graph = igraph.Graph(n=3, edges=[(0, 1), (1, 2)])
    graph.vs[0]["name"] = "first"  # the others get None
    return graph


def _igraph_named_from_a_column_with_gaps():
    graph = igraph.Graph(n=3, edges=[(0, 1), (1, 2)])
    graph.vs["name"] = ["first", float("nan"), "third"]
    return graph


def _sparse_3d():
    return scipy.sparse.coo_array((np.ones(1), (np.zeros(1, int), np.zeros(1, int), np.zeros(1, int))), shape=(2, 2, 2))


@pytest.mark.parametrize(
    ("graph", "error", "message"),
    [
        (nx.DiGraph([(1, 2)]), ValueError, "directed"),
        (nx.DiGraph([(1, 2)]).edges, ValueError, "directed"),
        (igraph.Graph(n=2, edges=[(0, 1)], directed=True), ValueError, "directed"),
        (nk.Graph(2, directed=True), ValueError, "directed"),
        (scipy.sparse.csr_array(np.array([[0, 1], [0, 0]])), ValueError, "not symmetric"),
        (scipy.sparse.csr_array(np.ones((2, 3))), ValueError, "square"),
        (scipy.sparse.coo_array(np.array([0, 1, 1])), ValueError, "square.*not 3"),
        (_sparse_3d(), ValueError, "square.*not 2 x 2 x 2"),
        (np.zeros((3, 3)), ValueError, r"\(3, 3\).*scipy.sparse.csr_array"),
        (np.zeros((2, 5)), ValueError, r"\(2, 5\).*array\.T"),
        (np.zeros((4, 1)), ValueError, r"shape \(m, 2\)"),
        (np.zeros(4), ValueError, r"shape \(m, 2\)"),
        (np.ones((3, 2), dtype=bool), ValueError, "booleans"),
        (
            np.array([[1.0, np.nan], [np.nan, 2.0], [3.0, np.nan]]),
            ValueError,
            r"edge 0 has a missing node label \(1.0, nan\)",
        ),
        (
            np.array([[1, 2], [3, None]], dtype=object),
            ValueError,
            r"edge 1 has a missing node label \(3, None\)",
        ),
        (
            np.array([["2020-01-01", "NaT"]], dtype="datetime64[D]"),
            ValueError,
            "edge 0 has a missing node label",
        ),
        (
            [("a", "b"), ("b", float("nan")), ("c", float("nan"))],
            ValueError,
            "edge 1 has a missing node label",
        ),
        ([("a", None)], ValueError, r"missing node label \('a', None\)"),
        (np.ma.masked_array([[1, 2], [2, 3]], mask=[[0, 0], [0, 1]]), ValueError, "np.ma.compress_rows"),
        (pd.DataFrame({"source": [1, None], "target": [2, 3]}), ValueError, "'source' has 1 missing"),
        (pa.table({"source": ["a", "b"], "target": ["b", None]}), ValueError, "'target' has 1 missing"),
        (
            pd.DataFrame({"a": [1], "b": [2], "c": [3]}),
            ValueError,
            "detect\\(table, source=..., target=...\\)",
        ),
        (_partly_named_igraph(), ValueError, r"2 of the 3 vertices have no name \(vertex 1, 2\)"),
        (
            _igraph_named_from_a_column_with_gaps(),
            ValueError,
            r"1 of the 3 vertices have no name \(vertex 1\)",
        ),
        ([(1, 2), (3,)], ValueError, "edge 1 is not a pair"),
        (
            [(1, 2), (3, 4, 5, 6)],
            ValueError,
            r"edge 1 is not a pair of node labels \(or a \(u, v, weight\) triple\)",
        ),
        ([[1, 2, 3, 4], [5, 6, 7, 8]], ValueError, r"zip\(sources, targets\)"),
        (["ab", "cd"], ValueError, "edge 0 is not a pair"),
        ([{1, 2}], ValueError, "edge 0 is not a pair"),
        ([([1], 2)], TypeError, "unhashable"),
        ({(1, 2), (2, 3)}, TypeError, "a set of edges has no order"),
        ({1: 2}, TypeError, "not dict"),
        ("a b", TypeError, "not str"),
        (42, TypeError, "not int"),
    ],
    ids=[
        "directed networkx",
        "directed edge view",
        "directed igraph",
        "directed networkit",
        "asymmetric matrix",
        "non-square matrix",
        "1-D sparse",
        "3-D sparse",
        "square array",
        "(2, m) array",
        "(m, 1) array",
        "1-D array",
        "boolean array",
        "NaN in a float array",
        "None in an object array",
        "NaT",
        "NaN in pairs",
        "None in pairs",
        "masked entries",
        "DataFrame with gaps",
        "Table with gaps",
        "DataFrame, columns unnamed",
        "partly named igraph",
        "igraph name NaN",
        "a 1-tuple",
        "a 4-tuple",
        "two long lists",
        "strings",
        "sets as edges",
        "unhashable label",
        "a set of edges",
        "dict",
        "str",
        "int",
    ],
)
def test_what_cannot_be_a_graph(graph, error, message):
    with pytest.raises(error, match=message):
        zyrt.detect(graph)


def test_columns_must_exist_and_belong_to_a_table():
    frame = pd.DataFrame({"u": [1], "v": [2]})
    with pytest.raises(ValueError, match="no column 'from'"):
        zyrt.detect(frame, source="from", target="v")
    with pytest.raises(ValueError, match="more than one column 'u'"):
        zyrt.detect(pd.DataFrame([[1, 2, 3]], columns=["u", "u", "v"]), source="u", target="v")
    with pytest.raises(ValueError, match="the same column, 'u'"):
        zyrt.detect(frame, source="u", target="u")
    with pytest.raises(TypeError, match="source and target name the endpoint columns"):
        zyrt.detect(EDGES, source="u")


def test_igraph_names_must_be_unique():
    graph = igraph.Graph(n=2, edges=[(0, 1)])
    graph.vs["name"] = ["x", "x"]
    with pytest.raises(ValueError, match="not unique"):
        zyrt.detect(graph)


def test_max_iter_is_passed_on_and_checked():
    check(zyrt.detect(EDGES, max_iter=0), *first_appearance_ids(EDGES), max_iter=0)
    check(zyrt.detect(EDGES, max_iter=np.int64(1)), *first_appearance_ids(EDGES), max_iter=1)
    for wrong in (2.0, True, "3", None):
        with pytest.raises(TypeError, match="max_iter: expected a whole number of sweeps"):
            zyrt.detect(EDGES, max_iter=wrong)
    for wrong in (-1, 2**31):
        with pytest.raises(ValueError, match=f"max_iter: expected 0 to 2147483647 sweeps, not {wrong}"):
            zyrt.detect(EDGES, max_iter=wrong)


def test_optional_libraries_are_imported_only_when_used():
    code = (
        "import sys, zyrt\n"
        "heavy = {'networkx', 'igraph', 'networkit', 'scipy', 'pandas', 'pyarrow', 'matplotlib'}\n"
        "partition = zyrt.detect([(1, 2), (2, 3)])\n"
        "zyrt.compare(partition, partition.membership)\n"
        "print(sorted(heavy & set(sys.modules)))\n"
        "partition.to_pandas()\n"
        "print(sorted(heavy & set(sys.modules)))\n"
    )
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, check=True, text=True)
    before, after = result.stdout.splitlines()
    assert before == "[]"
    assert "pandas" in after and not {"networkx", "igraph", "networkit", "scipy", "matplotlib"} & set(
        ast.literal_eval(after)
    )


@pytest.mark.parametrize("unit", ["s", "us", "ns"])
def test_times_stay_times_at_every_resolution(unit):
    """Nanoseconds do not fit Python's datetime, whose tolist() gives integers."""
    days = np.array([["2024-01-01", "2024-01-02"], ["2024-01-02", "2024-01-03"]], dtype=f"datetime64[{unit}]")
    nodes = zyrt.detect(days).nodes
    assert not any(isinstance(node, int) for node in nodes)
    assert [np.datetime64(node, unit) for node in nodes] == list(np.unique(days))


def _weighted_triples():
    return [("a", "b", 2), ("b", "c", 1), ("c", "a", 3), ("c", "d", 1)]


@pytest.mark.parametrize(
    "make",
    [
        lambda: np.array([[10, 11], [11, 12], [12, 10], [12, 13], [13, 13], [10, 11]], dtype=np.int32),
        lambda: np.array([[10, 11], [11, 12], [12, 10], [12, 13]], dtype=np.int64),
        lambda: [("a", "b"), ("b", "c"), ("c", "a"), ("c", "d"), ("d", "d")],
        lambda: pd.DataFrame({"source": [1, 2, 3, 3], "target": [2, 3, 1, 4]}),
        _weighted_triples,
    ],
    ids=["int32 array", "int64 array", "pairs", "DataFrame", "weighted triples"],
)
@pytest.mark.skipif(
    sys.version_info < (3, 11),
    reason="CPython 3.10 keeps a call's arguments on the caller's stack until the call returns",
)
def test_detection_runs_without_the_numbered_edges(monkeypatch, make):
    """Memory peaks in detection: by then the edges' ids, as large as the
    model's own, are let go (the model holds the graph, and modularity's
    counts come from it), and the result is what it was."""
    weight = True if make is _weighted_triples else None
    expected = zyrt.detect(make(), weight=weight)
    from zyrt._impl import partition

    built_from = []
    build, detect = partition.build_model, partition.detect_communities

    def build_model(node_count, edges, threads):
        built_from.append(weakref.ref(edges))
        return build(node_count, edges, threads)

    def detect_communities(model, max_iter, threads):
        assert built_from[0]() is None, "the numbered edges are alive in detection"
        return detect(model, max_iter, threads)

    monkeypatch.setattr(partition, "build_model", build_model)
    monkeypatch.setattr(partition, "detect_communities", detect_communities)
    result = zyrt.detect(make(), weight=weight)
    assert len(built_from) == 1
    assert result.membership == expected.membership
    assert result.modularity == expected.modularity
    assert result.summary().equals(expected.summary())
