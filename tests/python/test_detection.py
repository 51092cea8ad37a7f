"""fit_predict as Python sees it: results, key order, arguments and the lock."""

import sys
import threading

import pytest

from core_or_reference import import_core
from graph_shapes import TWO_TRIANGLES, ring_of_cliques

ZYRT_Core = import_core().ZYRT_Core

STAR = [(0, 1), (0, 2), (0, 3)]
TRIANGLE_AND_PENDANT = [(0, 1), (0, 2), (0, 3), (1, 2)]
SELF_LOOP = [(0, 1), (1, 1)]
PATH_WITH_REPEATED_MIDDLE = [(0, 1), (1, 2), (2, 3), (1, 2)]
PATH = [(0, 1), (1, 2), (2, 3)]
CYCLE = [(0, 1), (1, 2), (2, 3), (3, 0)]
MANY = (1, 2, 3, 50, 2147483647)

# (n, edges, max_iter values, community of node 0, 1, 2, ...)
CASES = [
    (0, [], (0, 1, 50, -5), []),
    (4, [], (0, -1) + MANY, [0, 1, 2, 3]),
    (5, [], (50,), [0, 1, 2, 3, 4]),
    (2, [(0, 1)], (0, -1), [0, 1]),
    (2, [(0, 1)], MANY, [0, 0]),
    (4, STAR, (0,), [0, 1, 2, 3]),
    (4, STAR, MANY, [0, 0, 0, 0]),
    (4, TRIANGLE_AND_PENDANT, (0, -2147483648), [0, 1, 1, 2]),
    (4, TRIANGLE_AND_PENDANT, (1,), [0, 0, 0, 1]),
    (4, TRIANGLE_AND_PENDANT, (2, 3, 50), [0, 0, 0, 0]),
    (6, TWO_TRIANGLES, (0,), [0, 0, 1, 2, 3, 3]),
    (6, TWO_TRIANGLES, MANY, [0, 0, 0, 1, 1, 1]),
    (2, SELF_LOOP, (0,), [0, 1]),
    (2, SELF_LOOP, MANY, [0, 0]),
    # A repeated neighbour votes twice; without the repeat node 1 keeps label 1.
    (4, PATH_WITH_REPEATED_MIDDLE, (1,), [0, 1, 1, 1]),
    (4, PATH_WITH_REPEATED_MIDDLE, (2, 50), [0, 0, 0, 0]),
    (4, PATH, (0, 1, 50), [0, 0, 1, 1]),
    # Equal votes: the label first met later in the neighbour list walks first and wins.
    (4, CYCLE, (0,), [0, 1, 2, 3]),
    (4, CYCLE, (1,), [0, 1, 0, 0]),
    (4, CYCLE, (2, 50), [0, 0, 0, 0]),
]


def expected_items(communities):
    """The dict's items in the order they must come: descending node id."""
    return [(node, communities[node]) for node in reversed(range(len(communities)))]


@pytest.mark.parametrize(
    ("n", "edges", "max_iters", "communities"),
    CASES,
    ids=[f"n={n} edges={edges} max_iter={max_iters}" for n, edges, max_iters, _ in CASES],
)
def test_communities_and_key_order(n, edges, max_iters, communities):
    core = ZYRT_Core(n, edges)
    for max_iter in max_iters:
        result = core.fit_predict(max_iter)
        assert type(result) is dict
        assert list(result.items()) == expected_items(communities), f"max_iter={max_iter}"


def test_default_positional_and_keyword_max_iter_agree():
    core = ZYRT_Core(4, TRIANGLE_AND_PENDANT)
    by_default = core.fit_predict()
    assert list(by_default.items()) == expected_items([0, 0, 0, 0])
    assert list(core.fit_predict(50).items()) == list(by_default.items())
    assert list(core.fit_predict(max_iter=50).items()) == list(by_default.items())
    # The default really is 50, not "until stable": one sweep leaves node 3 behind.
    assert core.fit_predict(max_iter=1) != by_default


@pytest.mark.parametrize(
    "call",
    [
        lambda core: core.fit_predict(None),
        lambda core: core.fit_predict(max_iter=None),
        lambda core: core.fit_predict(2.0),
        lambda core: core.fit_predict(2147483648),
        lambda core: core.fit_predict(-2147483649),
        lambda core: core.fit_predict("2"),
        lambda core: core.fit_predict(iterations=2),
        lambda core: core.fit_predict(2, max_iter=2),
        lambda core: core.fit_predict(2, 3),
        lambda core: ZYRT_Core.fit_predict(None),
        lambda core: ZYRT_Core.fit_predict(object(), 2),
    ],
    ids=[
        "None",
        "None by keyword",
        "float",
        "int32 max + 1",
        "int32 min - 1",
        "str",
        "unknown keyword",
        "position and keyword",
        "two arguments",
        "self None",
        "foreign self",
    ],
)
def test_fit_predict_argument_mismatch_is_type_error(call):
    core = ZYRT_Core(3, [(0, 1)])
    with pytest.raises(TypeError, match="incompatible function arguments"):
        call(core)


def test_each_call_returns_a_new_dict_and_changes_nothing():
    core = ZYRT_Core(6, TWO_TRIANGLES)
    first = core.fit_predict()
    first[0] = 99
    assert core.fit_predict() == dict(expected_items([0, 0, 0, 1, 1, 1]))
    assert core.fit_predict(0) == dict(expected_items([0, 0, 1, 2, 3, 3]))


@pytest.fixture(scope="module")
def large_core():
    n, edges = ring_of_cliques(20000, 6)
    return ZYRT_Core(n, edges)


def test_two_threads_on_one_instance_get_the_lone_result(large_core):
    alone = list(large_core.fit_predict().items())
    results = [None, None]

    def run(slot):
        results[slot] = list(large_core.fit_predict().items())

    threads = [threading.Thread(target=run, args=(slot,)) for slot in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == [alone, alone]


def test_the_interpreter_lock_is_released_during_detection(large_core):
    # With a huge switch interval no thread gives up the lock unless it blocks or
    # releases it. So the main thread can record "main" between the worker's
    # "start" and "end" only if fit_predict releases the lock while it works.
    events = []

    def work():
        events.append("start")
        large_core.fit_predict()
        events.append("end")

    previous = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        while "start" not in events:
            threading.Event().wait(0.001)
        events.append("main")
        worker.join()
    finally:
        sys.setswitchinterval(previous)
    assert events == ["start", "main", "end"]
