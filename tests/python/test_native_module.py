"""zyrt._native against _zyrt_core: for every input the package's module
gives the same items in the same order (its node order is the dict's key
order, its community array the dict's values), and it takes its id arrays in
every integer form without a Python object per edge."""

import random

import numpy as np
import pytest

import _zyrt_core
from test_differential import FAMILIES, MAX_ITERS, variants
from zyrt import _native


def assert_same_as_core(n, edges):
    core = _zyrt_core.ZYRT_Core(n, edges)
    model = _native.Model(n, np.array(edges, dtype=np.int32).reshape(-1, 2))
    assert (model.node_count, model.edge_count) == (n, len(edges))
    for max_iter in MAX_ITERS:
        order, community = model.detect(max_iter)
        expected = list(core.fit_predict(max_iter).items())
        assert list(zip(order.tolist(), community[order].tolist())) == expected, (n, edges, max_iter)
        assert order.dtype == community.dtype == np.int32


@pytest.mark.parametrize("family", sorted(FAMILIES))
def test_generated_families_give_the_core_modules_items(family):
    rng = random.Random(f"native-{family}")
    for graph in FAMILIES[family](rng):
        for n, edges in variants(rng, graph):
            assert_same_as_core(n, edges)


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
    ],
)
def test_every_integer_form_gives_the_same_result(make):
    expected = list(_zyrt_core.ZYRT_Core(6, EDGES).fit_predict().items())
    order, community = _native.Model(6, *make(np.array(EDGES))).detect(50)
    assert list(zip(order.tolist(), community[order].tolist())) == expected


@pytest.mark.parametrize(
    "n, arrays, error, message",
    [
        (3, (np.array([[0, 1], [1, 3]]),), ValueError, r"^edge 1 is \(1, 3\), but node ids must lie in 0 \.\. 2 \(n = 3\)$"),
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
    edges = np.array(EDGES, dtype=np.int64)
    before = edges.copy()
    _native.Model(6, edges).detect(50)
    assert np.array_equal(edges, before)
