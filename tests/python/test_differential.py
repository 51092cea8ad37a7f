"""The native module against the Python reference on many generated graphs,
comparing the returned items in order, so that a wrong tie-break or a wrong
key order fails as surely as a wrong community."""

import random

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import reference_detection as reference
from core_or_reference import import_core, needs_core

# Each test skipped rather than the module: the native module's tests take
# their graphs from here.
pytestmark = needs_core

MAX_ITERS = (0, 1, 2, 3, 50, -1, -(2**31))


def assert_agrees(n, edges, max_iters=MAX_ITERS):
    core = import_core().ZYRT_Core(n, edges)
    model = reference.GraphModel(n, edges)
    for max_iter in max_iters:
        actual = list(core.fit_predict(max_iter).items())
        expected = list(reference.detect(model, max_iter).items())
        assert actual == expected, f"n={n}, edges={edges!r}, max_iter={max_iter}"


# --- graph families ---------------------------------------------------------


def ring(n):
    return n, [(i, (i + 1) % n) for i in range(n)]


def path(n):
    return n, [(i, i + 1) for i in range(n - 1)]


def grid(rows, cols, wrap=False):
    def node(r, c):
        return (r % rows) * cols + (c % cols)

    edges = []
    for r in range(rows):
        for c in range(cols):
            if c + 1 < cols or wrap:
                edges.append((node(r, c), node(r, c + 1)))
            if r + 1 < rows or wrap:
                edges.append((node(r, c), node(r + 1, c)))
    return rows * cols, edges


def clique(k):
    return k, [(i, j) for i in range(k) for j in range(i + 1, k)]


def star(leaves):
    return leaves + 1, [(0, leaf) for leaf in range(1, leaves + 1)]


def complete_bipartite(a, b):
    return a + b, [(i, a + j) for i in range(a) for j in range(b)]


def random_graph(rng, n, p):
    return n, [(i, j) for i in range(n) for j in range(i + 1, n) if rng.random() < p]


def planted_partition(rng, sizes, p_in, p_out):
    group = [g for g, size in enumerate(sizes) for _ in range(size)]
    n = len(group)
    edges = [
        (i, j) for i in range(n) for j in range(i + 1, n) if rng.random() < (p_in if group[i] == group[j] else p_out)
    ]
    return n, edges


def bouquet(petals, petal_size):
    """Identical cliques hanging off node 0 by one edge each: node 0 hears as
    many equal votes as there are petals, so its vote table's walk order alone
    picks the winner, over tables large enough to grow several times."""
    edges = []
    n = 1
    for _ in range(petals):
        first = n
        n += petal_size
        edges += [(first + i, first + j) for i in range(petal_size) for j in range(i + 1, petal_size)]
        edges.append((0, first))
    return n, edges


def multigraph(rng, n, m, loop_share):
    edges = []
    for _ in range(m):
        if edges and rng.random() < 0.3:
            edges.append(rng.choice(edges))  # a repeated pair
        elif rng.random() < loop_share:
            u = rng.randrange(n)
            edges.append((u, u))
        else:
            edges.append((rng.randrange(n), rng.randrange(n)))
    return n, edges


# --- transformations that keep a graph's kind but change its input ----------


def shuffled(rng, graph):
    n, edges = graph
    edges = list(edges)
    rng.shuffle(edges)
    return n, edges


def reversed_pairs(rng, graph):
    n, edges = graph
    return n, [(v, u) if rng.random() < 0.5 else (u, v) for u, v in edges]


def relabelled_among_isolated(rng, graph, extra):
    """The same graph on scattered ids, with `extra` isolated nodes between."""
    n, edges = graph
    ids = rng.sample(range(n + extra), n)
    return n + extra, [(ids[u], ids[v]) for u, v in edges]


def variants(rng, graph):
    yield graph
    yield shuffled(rng, graph)
    yield reversed_pairs(rng, shuffled(rng, graph))
    yield relabelled_among_isolated(rng, graph, rng.randrange(1, 12))


# --- seeded families ----------------------------------------------------------


def regular_graphs():
    for n in range(1, 14):
        yield ring(n)
        yield path(n)
    for n in (31, 64):
        yield ring(n)
    for rows, cols in [(1, 1), (2, 2), (2, 5), (3, 3), (4, 6), (7, 7)]:
        yield grid(rows, cols)
    for rows, cols in [(3, 3), (4, 5), (6, 6)]:
        yield grid(rows, cols, wrap=True)
    for k in (1, 2, 3, 4, 5, 6, 7, 12, 13, 24, 25, 30):
        yield clique(k)
    for leaves in (1, 2, 3, 8, 40):
        yield star(leaves)
    for a, b in [(1, 5), (3, 3), (4, 7), (12, 12)]:
        yield complete_bipartite(a, b)


def bouquets(rng):
    for petals in (2, 3, 5, 6, 11, 12, 23, 24, 47, 48, 97, 98, 130):
        graph = bouquet(petals, rng.choice([2, 3, 4]))
        yield graph
        # Scattered ids make the labels collide in the vote table's buckets.
        for _ in range(3):
            yield relabelled_among_isolated(rng, graph, rng.randrange(graph[0], 3 * graph[0]))


def random_graphs(rng):
    for _ in range(40):
        n = rng.randrange(2, 70)
        yield random_graph(rng, n, rng.choice([0.03, 0.08, 0.15, 0.3, 0.6]))


def planted_graphs(rng):
    for _ in range(25):
        sizes = [rng.randrange(2, 15) for _ in range(rng.randrange(2, 6))]
        yield planted_partition(rng, sizes, rng.choice([0.5, 0.7, 0.9, 1.0]), rng.choice([0.0, 0.02, 0.05, 0.15]))


def multigraphs(rng):
    for _ in range(40):
        n = rng.randrange(1, 25)
        yield multigraph(rng, n, rng.randrange(0, 3 * n + 5), rng.choice([0.0, 0.1, 0.4]))


FAMILIES = {
    "bouquet": bouquets,
    "regular": lambda rng: regular_graphs(),
    "random": random_graphs,
    "planted": planted_graphs,
    "multigraph": multigraphs,
}


@pytest.mark.parametrize("family", sorted(FAMILIES))
def test_generated_family_agrees_with_reference(family):
    rng = random.Random(f"differential-{family}")
    for graph in FAMILIES[family](rng):
        for n, edges in variants(rng, graph):
            assert_agrees(n, edges)


def test_empty_and_edgeless_graphs_agree():
    for n in (0, 1, 2, 5, 23, 24):
        assert_agrees(n, [])


# --- property-based ---------------------------------------------------------


@st.composite
def small_multigraphs(draw):
    n = draw(st.integers(min_value=1, max_value=20))
    node = st.integers(min_value=0, max_value=n - 1)
    edges = draw(st.lists(st.tuples(node, node), max_size=3 * n))
    return n, edges


@settings(max_examples=300, deadline=None, derandomize=True)
@given(small_multigraphs())
def test_arbitrary_multigraphs_agree_with_reference(graph):
    n, edges = graph
    assert_agrees(n, edges)
