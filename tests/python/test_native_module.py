"""zyrt._native against _zyrt_core (the Python reference where the package
has no _zyrt_core): for every input the package's module gives the same items
in the same order (its node order is the dict's key order, its community
array the dict's values), on any number of threads, and it takes its id
arrays in every integer form without a Python object per edge."""

import random

import numpy as np
import pytest

import core_or_reference
from core_or_reference import import_core, needs_core
from test_differential import FAMILIES, MAX_ITERS, variants
from zyrt import _native

THREADS = (1, 2, 3, 8)


def items(order, community):
    return list(zip(order.tolist(), community[order].tolist(), strict=True))


def assert_same_as_core(n, edges, threads=THREADS, max_iters=MAX_ITERS):
    expected = {max_iter: list(core_or_reference.fit_predict(n, edges, max_iter).items()) for max_iter in max_iters}
    array = np.array(edges, dtype=np.int32).reshape(-1, 2)
    for built_on in threads:
        model = _native.Model(n, array, threads=built_on)
        assert (model.node_count, model.edge_count) == (n, len(edges))
        for max_iter in max_iters:
            for detected_on in threads:
                order, community = model.detect(max_iter, threads=detected_on)
                assert items(order, community) == expected[max_iter], (n, edges, max_iter, built_on, detected_on)
                assert order.dtype == community.dtype == np.int32


@pytest.mark.parametrize("family", sorted(FAMILIES))
def test_generated_families_give_the_core_modules_items(family):
    rng = random.Random(f"native-{family}")
    for graph in FAMILIES[family](rng):
        for n, edges in variants(rng, graph):
            assert_same_as_core(n, edges, threads=(1, 3), max_iters=MAX_ITERS)
            assert_same_as_core(n, edges, threads=(2, 8), max_iters=(1, 50))


# Graphs large enough for the work to be shared between threads as it is
# by default (small graphs run on one thread whatever is asked for).


def planted_multigraph(rng):
    """Groups of 30 nodes with most pairs inside one, 1% self-loops, and 5%
    of the pairs repeated."""
    n, m = 30_000, 240_000
    u = rng.integers(0, n, m)
    inside = rng.random(m) < 0.8
    v = np.where(inside, u // 30 * 30 + rng.integers(0, 30, m), rng.integers(0, n, m))
    loops = rng.random(m) < 0.01
    v[loops] = u[loops]
    edges = np.column_stack((u, v))
    repeats = rng.integers(0, m, m // 20)
    return n, np.concatenate((edges, edges[repeats]))


def grid_among_isolated(rng):
    """A 300 x 300 grid (ties everywhere) on ids scattered among 20,000 isolated nodes."""
    side = 300
    ids = np.arange(side * side).reshape(side, side)
    edges = np.concatenate(
        (
            np.column_stack((ids[:, :-1].ravel(), ids[:, 1:].ravel())),
            np.column_stack((ids[:-1, :].ravel(), ids[1:, :].ravel())),
        )
    )
    scattered = rng.permutation(side * side + 20_000)
    return side * side + 20_000, scattered[edges]


def hubs_and_components(rng):
    """Preferential attachment (a few large hubs) beside 4,000 separate 5-cliques."""
    ends = [0, 1]
    edges = [(0, 1)]
    for v in range(2, 20_000):
        for _ in range(5):
            w = ends[int(rng.integers(0, len(ends)))]
            edges.append((v, w))
            ends += [v, w]
    clique = [(i, j) for i in range(5) for j in range(i + 1, 5)]
    for c in range(4_000):
        edges += [(20_000 + 5 * c + i, 20_000 + 5 * c + j) for i, j in clique]
    return 40_000, np.array(edges)


@needs_core  # the Python reference would take minutes on these graphs
@pytest.mark.parametrize("make", [planted_multigraph, grid_among_isolated, hubs_and_components])
def test_shared_work_gives_the_core_modules_items(make):
    n, edges = make(np.random.default_rng(7))
    edges = edges.astype(np.int32)
    core = import_core().ZYRT_Core(n, edges.tolist())
    for max_iter in (1, 50):
        expected = list(core.fit_predict(max_iter).items())
        for threads in THREADS:
            model = _native.Model(n, edges, threads=threads)
            assert items(*model.detect(max_iter, threads=threads)) == expected, (threads, max_iter)


def test_construction_reports_its_share_done():
    n, edges = grid_among_isolated(np.random.default_rng(8))
    for threads in (1, 8):
        shares = []
        _native.Model(n, edges, threads=threads, on_progress=shares.append)
        assert shares[0] == 0.0 and shares[-1] == 1.0
        assert shares == sorted(shares)
        assert any(0.0 < share < 1.0 for share in shares), shares

    class Stop(Exception):
        pass

    def stop_within(share):
        if 0.0 < share < 1.0:
            raise Stop

    with pytest.raises(Stop):
        _native.Model(n, edges, threads=3, on_progress=stop_within)


def test_empty_and_edgeless_graphs():
    for n in (0, 1, 2, 5, 24):
        assert_same_as_core(n, [])


EDGES = [(0, 1), (0, 2), (1, 2), (3, 4), (3, 5), (4, 5), (2, 3), (5, 5), (0, 1)]


@pytest.mark.parametrize(
    "make",
    [
        pytest.param(lambda a: (a.astype(np.int32),), id="int32 (m, 2)"),
        pytest.param(lambda a: (a.astype(np.int64),), id="int64 (m, 2)"),
        pytest.param(lambda a: (a.astype(np.uint8),), id="uint8 (m, 2)"),
        pytest.param(lambda a: (a.astype(np.uint64),), id="uint64 (m, 2)"),
        pytest.param(lambda a: (np.asfortranarray(a.astype(np.int32)),), id="Fortran order"),
        pytest.param(lambda a: (np.repeat(a.astype(np.int32), 2, axis=0)[::2],), id="strided rows"),
        pytest.param(lambda a: (a[:, 0].astype(np.int32), a[:, 1].astype(np.int32)), id="two columns"),
        pytest.param(lambda a: (a[:, 0].astype(np.int16), a[:, 1].astype(np.int16)), id="two int16 columns"),
        pytest.param(lambda a: (a.T.astype(np.int64)[0], a.T.astype(np.int64)[1]), id="two rows of a (2, m)"),
        pytest.param(lambda a: (a.astype(">i4"),), id="big-endian int32"),
        pytest.param(lambda a: (a.astype(">i8")[:, 0], a.astype(">i8")[:, 1]), id="two big-endian int64 columns"),
    ],
)
def test_every_integer_form_gives_the_same_result(make):
    expected = list(core_or_reference.fit_predict(6, EDGES).items())
    order, community = _native.Model(6, *make(np.array(EDGES))).detect(50)
    assert items(order, community) == expected


OUT_OF_RANGE = r"^edge 1 is \(1, 3\), but node ids must lie in 0 \.\. 2 \(n = 3\)$"


@pytest.mark.parametrize(
    ("n", "arrays", "error", "message"),
    [
        (3, (np.array([[0, 1], [1, 3]]),), ValueError, OUT_OF_RANGE),
        # int32 in C order is read in place, and refused alike
        (3, (np.array([[0, 1], [1, 3]], np.int32),), ValueError, OUT_OF_RANGE),
        (3, (np.array([0, -1], np.int32), np.array([1, 2], np.int32)), ValueError, r"^edge 1 is \(-1, 2\), but node"),
        (3, (np.array([[0, -1]], dtype=np.int8),), ValueError, r"^edge 0 is \(0, -1\), but node ids"),
        (3, (np.array([[0, 2**40]]),), ValueError, r"^edge 0 is \(0, 1099511627776\), but node ids"),
        (3, (np.array([[2**64 - 1, 0]], dtype=np.uint64),), ValueError, r"^edge 0 is \(18446744073709551615, 0\)"),
        (0, (np.array([[0, 0]]),), ValueError, r"^edge 0 is \(0, 0\), but the graph has no nodes \(n = 0\)$"),
        (-1, (np.empty((0, 2), np.int32),), ValueError, "node count"),
        (2**31, (np.empty((0, 2), np.int32),), ValueError, "node count"),
        (3, (np.array([[0.0, 1.0]]),), TypeError, "integer array, not float64"),
        (3, (np.array([[True, False]]),), TypeError, "integer array, not bool"),
        (3, (np.array([0, 1, 2]),), ValueError, r"shape \(m, 2\)"),
        (3, (np.zeros((2, 3), np.int32),), ValueError, r"shape \(m, 2\)"),
        (3, (np.array([0, 1]), np.array([1])), ValueError, "differ in length: 2 and 1"),
        (3, (np.array([0, 1]), np.array([1, 2], dtype=np.int8)), TypeError, "same dtype"),
    ],
)
def test_refused_arrays_say_why(n, arrays, error, message):
    with pytest.raises(error, match=message):
        _native.Model(n, *arrays)


def test_the_callers_array_is_left_as_it_was():
    for dtype in (np.int64, np.int32):
        edges = np.array(EDGES, dtype=dtype)
        before = edges.copy()
        _native.Model(6, edges).detect(50)
        assert np.array_equal(edges, before)
