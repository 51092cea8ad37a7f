"""Hostile arguments, memory exhaustion, leaks and threads: each must end in the
right result or a clean Python error, never in a crash or a half-built object.

Tests that need an address-space limit run in a child interpreter, so that the
limit (and any damage) stays there."""

import json
import sys
import threading
import weakref

import pytest

import child_interpreter
from core_or_reference import import_core
from graph_shapes import TWO_TRIANGLES, ring_of_cliques

ZYRT_Core = import_core().ZYRT_Core

TWO_TRIANGLES_ITEMS = [(5, 1), (4, 1), (3, 1), (2, 0), (1, 0), (0, 0)]
MISMATCH = "incompatible constructor arguments"


# --- Hostile Python arguments -------------------------------------------------


class RaisingIndex:
    def __index__(self):
        raise RuntimeError("no index today")


class NonIntIndex:
    def __index__(self):
        return "3"


class LyingLength(list):
    """A list whose __len__ answers `length` (or raises it) whatever it holds."""

    def __init__(self, items, length):
        super().__init__(items)
        self.length = length

    def __len__(self):
        if isinstance(self.length, BaseException):
            raise self.length
        return self.length


class ShortPair(tuple):
    """Claims two items but holds one."""

    def __len__(self):
        return 2


class UnreadablePair:
    """A sequence of two whose second item cannot be read."""

    def __len__(self):
        return 2

    def __getitem__(self, index):
        if index == 1:
            raise LookupError("second endpoint unreadable")
        return 0


def failing_after(pairs, error):
    yield from pairs
    raise error


class ClearingIndex:
    """Empties the edge list that is being converted, then reads as 0."""

    def __init__(self, edges):
        self.edges = edges

    def __index__(self):
        self.edges.clear()
        return 0


# (n, edges factory, expected error, message pattern)
REFUSED = {
    "n __index__ raises": (RaisingIndex(), list, TypeError, MISMATCH),
    "n __index__ not an int": (NonIntIndex(), list, TypeError, MISMATCH),
    "endpoint __index__ raises": (3, lambda: [(0, 1), (1, RaisingIndex())], TypeError, MISMATCH),
    "endpoint below int32": (3, lambda: [(0, -(2**31) - 1)], TypeError, MISMATCH),
    "endpoint 2^63": (3, lambda: [(0, 2**63)], TypeError, MISMATCH),
    "endpoint int32 min": (3, lambda: [(0, 1), (-(2**31), 0)], ValueError, r"^edge 1 is \(-2147483648, 0\)"),
    "wrong item last": (3, lambda: [(0, 1)] * 1000 + [(0, 1, 2)], TypeError, MISMATCH),
    "pair of str": (3, lambda: [(0, 1), ("0", "1")], TypeError, MISMATCH),
    "__len__ says 2^62": (3, lambda: LyingLength([(0, 1)], 2**62), ValueError, "vector"),
    "__len__ says sys.maxsize": (3, lambda: LyingLength([(0, 1)], sys.maxsize), ValueError, "vector"),
    "__len__ beyond ssize_t": (3, lambda: LyingLength([(0, 1)], 2**70), OverflowError, None),
    "__len__ negative": (3, lambda: LyingLength([(0, 1)], -1), ValueError, "__len__"),
    "__len__ raises": (3, lambda: LyingLength([(0, 1)], KeyError("len")), KeyError, "len"),
    "pair __len__ lies": (3, lambda: [(0, 1), ShortPair((1,))], IndexError, None),
    "pair item unreadable": (3, lambda: [(0, 1), UnreadablePair()], LookupError, "unreadable"),
    "generator raises first": (3, lambda: failing_after([], ArithmeticError("at once")), ArithmeticError, "at once"),
    "generator interrupted midway": (
        3,
        lambda: failing_after([(0, 1)] * 500, KeyboardInterrupt("stop")),
        KeyboardInterrupt,
        "stop",
    ),
    "zip over a failing generator": (
        3,
        lambda: zip([0, 1, 2], failing_after([1, 2], OSError("gone")), strict=True),
        OSError,
        "gone",
    ),
}


@pytest.mark.parametrize("case", REFUSED, ids=list(REFUSED))
def test_hostile_construction_arguments_fail_cleanly_and_leave_no_model(case):
    n, edges, error, pattern = REFUSED[case]
    core = ZYRT_Core.__new__(ZYRT_Core)
    with pytest.raises(error, match=pattern):
        core.__init__(n, edges())
    with pytest.raises(ValueError, match="__init__ did not complete"):
        core.fit_predict()
    # Nothing of the failed attempt is left in the way of a good one.
    core.__init__(6, TWO_TRIANGLES)
    assert list(core.fit_predict().items()) == TWO_TRIANGLES_ITEMS


def test_lengths_that_lie_within_reason_only_size_the_reservation():
    honest = list(ZYRT_Core(6, TWO_TRIANGLES).fit_predict().items())
    for claimed in (0, 1, 10**6):
        core = ZYRT_Core(6, LyingLength(TWO_TRIANGLES, claimed))
        assert list(core.fit_predict().items()) == honest, claimed


def test_an_edge_list_emptied_during_its_own_conversion_keeps_what_was_read():
    edges = [(0, 1), (1, 2), (2, 0)]
    edges[0] = (ClearingIndex(edges), 1)
    core = ZYRT_Core(3, edges)
    assert edges == []
    assert core.fit_predict() == ZYRT_Core(3, [(0, 1)]).fit_predict()


@pytest.mark.parametrize("max_iter", [RaisingIndex(), NonIntIndex()], ids=["raises", "not an int"])
def test_hostile_max_iter_is_refused_and_the_instance_stays_usable(max_iter):
    core = ZYRT_Core(6, TWO_TRIANGLES)
    with pytest.raises(TypeError, match="incompatible function arguments"):
        core.fit_predict(max_iter)
    assert list(core.fit_predict().items()) == TWO_TRIANGLES_ITEMS


# --- Memory exhaustion, in a child interpreter with an address-space limit ----

CHILD_PRELUDE = """
from _zyrt_core import ZYRT_Core

TWO_TRIANGLES = [(0, 1), (0, 2), (1, 2), (3, 4), (3, 5), (4, 5), (2, 3)]
TWO_TRIANGLES_ITEMS = [(5, 1), (4, 1), (3, 1), (2, 0), (1, 0), (0, 0)]

def refused_for_memory(n, edges):
    core = ZYRT_Core.__new__(ZYRT_Core)
    try:
        core.__init__(n, edges)
    except MemoryError:
        pass
    else:
        raise AssertionError(f"a graph of {n} nodes was built")
    try:
        core.fit_predict()
    except ValueError:
        return
    raise AssertionError("a failed construction left a model behind")

def small_call_works():
    assert list(ZYRT_Core(6, TWO_TRIANGLES).fit_predict().items()) == TWO_TRIANGLES_ITEMS
    assert sum(list(range(100_000))) == 4999950000
"""


def run_child(body):
    return child_interpreter.run_child(CHILD_PRELUDE, body)


def test_construction_too_large_for_the_address_space_raises_memory_error():
    run_child("""
        cycle = [(i, (i + 1) % 2_000_000) for i in range(2_000_000)]
        limit_to(64 << 20)
        for attempt in range(5):
            # Fails at once (1.6 GB of per-node arrays), or late in the build:
            # the per-node arrays alone fit (32 MB), with the edges' share
            # (another 64 MB) they do not.
            refused_for_memory(100_000_000, [])
            edgeless = ZYRT_Core(2_000_000, [])
            del edgeless
            refused_for_memory(2_000_000, cycle)
            small_call_works()
        # Had a failed attempt kept any of its memory, this would not fit now.
        fits = ZYRT_Core(1_500_000, [(0, 1)])
        del fits
        small_call_works()
    """)


def test_fit_predict_on_a_model_that_barely_fits_raises_memory_error():
    run_child("""
        n = 1_000_000
        core = ZYRT_Core(n, [(i, i + 1) for i in range(0, n - 1, 2)])
        expected = list(core.fit_predict().items())
        limit_to(16 << 20)
        for max_iter in (50, 0, 50):
            try:
                core.fit_predict(max_iter)
            except MemoryError:
                pass
            else:
                raise AssertionError("detection ran in 16 MB")
            small_call_works()
        unlimit()
        # The failures left the model as it was.
        assert list(core.fit_predict().items()) == expected
    """)


def test_the_largest_node_count_and_a_lying_length_raise_memory_error():
    run_child("""
        class LyingLength(list):
            def __len__(self):
                return 2**40

        limit_to(1 << 30)
        refused_for_memory(2_147_483_647, [])
        refused_for_memory(2_147_483_647, [(0, 2_147_483_646)])
        refused_for_memory(3, LyingLength([(0, 1)]))
        # An endpoint out of range is found before any of the model is built,
        # so even this count gives the range error, not MemoryError.
        try:
            ZYRT_Core(2_147_483_647, [(0, 1)] * 1000 + [(-1, 0)])
        except ValueError as error:
            assert str(error).startswith("edge 1000 is (-1, 0)"), error
        else:
            raise AssertionError("an endpoint out of range was accepted")
        small_call_works()
    """)


# --- Leaks: memory in use stays flat over thousands of cycles ------------------

LEAK_CYCLES = 3000


def test_construct_detect_and_failed_construction_cycles_leave_memory_flat():
    figures = json.loads(
        run_child(f"""
        import ctypes, gc, json, tracemalloc

        class MallInfo2(ctypes.Structure):
            _fields_ = [(name, ctypes.c_size_t) for name in (
                "arena", "ordblks", "smblks", "hblks", "hblkhd",
                "usmblks", "fsmblks", "uordblks", "fordblks", "keepcost")]

        libc = ctypes.CDLL(None)
        libc.mallinfo2.restype = MallInfo2

        def heap_in_use():
            info = libc.mallinfo2()
            return info.uordblks + info.hblkhd

        def resident():
            with open("/proc/self/statm") as statm:
                return int(statm.read().split()[1]) * resource.getpagesize()

        def failing_generator():
            yield (0, 1)
            raise LookupError("midway")

        edges = []
        for c in range(100):  # 300 nodes, about 1000 edges, several sweeps
            base = 3 * c
            edges += [(base, base + 1), (base + 1, base + 2), (base, base + 2)]
            edges += [(base, (base + 3) % 300), (base + 1, (base + 7 * c + 5) % 300)]
        failing = [
            (-1, lambda: edges),                         # negative count
            (300, lambda: edges + [(0, 300)]),           # last endpoint out of range
            (300, lambda: edges + [(0, 1, 2)]),          # last item the wrong shape
            (300, failing_generator),                    # iteration fails midway
            (300, lambda: [(0, 1)] * 10 + [(0, 2**31)]), # id beyond int32
        ]

        def cycle():
            core = ZYRT_Core(300, edges)
            core.fit_predict()
            core.fit_predict(0)
            del core
            for n, edge_list in failing:
                try:
                    ZYRT_Core(n, edge_list())
                except (ValueError, TypeError, LookupError):
                    pass
            bare = ZYRT_Core.__new__(ZYRT_Core)
            try:
                bare.fit_predict()
            except ValueError:
                pass

        tracemalloc.start()
        for _ in range(300):  # warm-up: caches, free lists, arenas
            cycle()
        gc.collect()
        before = (heap_in_use(), resident(), tracemalloc.get_traced_memory()[0])
        for _ in range({LEAK_CYCLES}):
            cycle()
        gc.collect()
        after = (heap_in_use(), resident(), tracemalloc.get_traced_memory()[0])
        print(json.dumps({{
            "cycles": {LEAK_CYCLES},
            "heap_before": before[0], "heap_after": after[0],
            "rss_before": before[1], "rss_after": after[1],
            "python_before": before[2], "python_after": after[2],
        }}))
    """)
    )
    heap_growth = figures["heap_after"] - figures["heap_before"]
    rss_growth = figures["rss_after"] - figures["rss_before"]
    python_growth = figures["python_after"] - figures["python_before"]
    print(
        f"\n{LEAK_CYCLES} cycles: malloc heap in use {heap_growth:+d} B, "
        f"RSS {rss_growth:+d} B, Python allocations {python_growth:+d} B"
    )
    # One leaked model of this graph is tens of kilobytes and one leaked result
    # dict about ten, so a leak per cycle would grow these by tens of megabytes.
    assert heap_growth < 256 * 1024, figures
    assert python_growth < 64 * 1024, figures
    assert rss_growth < 4 * 1024 * 1024, figures


# --- Threads -----------------------------------------------------------------

THREADS_PER_KIND = 8
CALLS_PER_THREAD = 4


@pytest.fixture(scope="module")
def clique_ring():
    return ring_of_cliques(4000, 6)


def test_many_threads_on_shared_and_separate_instances_match_a_lone_call(clique_ring):
    n, edges = clique_ring
    lone = list(ZYRT_Core(n, edges).fit_predict().items())
    shared = ZYRT_Core(n, edges)
    shared_ref = weakref.ref(shared)
    start = threading.Barrier(2 * THREADS_PER_KIND + 1)
    lock = threading.Lock()
    in_flight = 0
    most_in_flight = 0
    results = []
    errors = []

    def detect(core):
        nonlocal in_flight, most_in_flight
        with lock:
            in_flight += 1
            most_in_flight = max(most_in_flight, in_flight)
        result = list(core.fit_predict().items())
        with lock:
            in_flight -= 1
            results.append(result == lone)

    def on_shared(core):
        try:
            start.wait()
            for _ in range(CALLS_PER_THREAD):
                detect(core)
        except BaseException as error:  # reported below, not lost in the thread
            errors.append(error)

    def on_own():
        try:
            start.wait()
            for _ in range(CALLS_PER_THREAD):
                own = ZYRT_Core(n, edges)  # built and freed while others detect
                detect(own)
                del own
        except BaseException as error:
            errors.append(error)

    threads = [threading.Thread(target=on_shared, args=(shared,)) for _ in range(THREADS_PER_KIND)]
    threads += [threading.Thread(target=on_own) for _ in range(THREADS_PER_KIND)]
    for thread in threads:
        thread.start()
    del shared  # from now on only the running threads keep it alive
    start.wait()
    for thread in threads:
        thread.join()

    assert errors == []
    assert len(results) == 2 * THREADS_PER_KIND * CALLS_PER_THREAD
    assert all(results)
    assert most_in_flight >= 2, "no two detections overlapped"
    assert shared_ref() is None, "the shared instance outlived its last user"
    print(f"\n{len(threads)} threads, {len(results)} calls, at most {most_in_flight} at once")


def test_instances_freed_in_one_thread_while_others_detect(clique_ring):
    n, edges = clique_ring
    core = ZYRT_Core(n, edges)
    lone = list(core.fit_predict().items())
    small_edges = edges[:200]
    stop = threading.Event()
    freed = 0

    def churn():
        nonlocal freed
        while not stop.is_set():
            doomed = ZYRT_Core(n, small_edges)
            doomed.fit_predict(1)
            del doomed
            freed += 1

    churners = [threading.Thread(target=churn) for _ in range(2)]
    for thread in churners:
        thread.start()
    results = []
    try:
        while len(results) < 6 or freed < 20:
            results.append(list(core.fit_predict().items()) == lone)
    finally:
        stop.set()
        for thread in churners:
            thread.join()
    assert all(results)


# --- Re-entered construction: never an abort, never a swapped model -----------

# An __index__ of the node count or of an endpoint calls __init__ on the very
# instance being built. The inner call completes first, so its model stays and
# the outer call does nothing; if the inner call fails, the outer one goes on
# as if alone. (reentering, arguments of the outer call, arguments of the inner
# call, the result expected)
REENTERED = {
    "from an endpoint": ("(6, [(Reentering(), 1)] + TWO_TRIANGLES[1:])", "(3, [(0, 1)])", "SMALL_ITEMS"),
    "from the node count": ("(Reentering(6), TWO_TRIANGLES)", "(3, [(0, 1)])", "SMALL_ITEMS"),
    "inner call fails": ("(6, [(Reentering(), 1)] + TWO_TRIANGLES[1:])", "(-1, [])", "TWO_TRIANGLES_ITEMS"),
}


@pytest.mark.parametrize("case", REENTERED, ids=list(REENTERED))
def test_init_reentered_during_its_conversions_keeps_the_first_model_completed(case):
    outer_arguments, inner_arguments, expected = REENTERED[case]
    run_child(f"""
        import gc

        core = ZYRT_Core.__new__(ZYRT_Core)
        SMALL_ITEMS = list(ZYRT_Core(3, [(0, 1)]).fit_predict().items())

        class Reentering:
            def __init__(self, value=0):
                self.value = value

            def __index__(self):
                try:
                    core.__init__{inner_arguments}
                except ValueError:
                    pass
                return self.value

        assert core.__init__{outer_arguments} is None
        assert list(core.fit_predict().items()) == {expected}
        core.__init__(6, TWO_TRIANGLES)  # later calls change nothing either
        assert list(core.fit_predict().items()) == {expected}
        del core
        gc.collect()
        small_call_works()
    """)


def test_init_from_two_threads_on_one_instance_keeps_the_first_model_completed():
    """The first thread's conversion waits inside an __index__ (without the
    interpreter lock) until the second thread's __init__ has completed."""
    run_child("""
        import threading

        core = ZYRT_Core.__new__(ZYRT_Core)
        second_done = threading.Event()

        class Waiting:
            def __index__(self):
                assert second_done.wait(60)
                return 0

        def first():
            core.__init__(6, [(Waiting(), 1)] + TWO_TRIANGLES[1:])

        def second():
            core.__init__(3, [(0, 1)])
            second_done.set()

        threads = [threading.Thread(target=first), threading.Thread(target=second)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert list(core.fit_predict().items()) == list(ZYRT_Core(3, [(0, 1)]).fit_predict().items())
        del core
        small_call_works()
    """)


# --- The first exception of a thread, with memory exhausted --------------------


def test_memory_running_out_in_any_thread_raises_memory_error_instead_of_aborting():
    """The C++ runtime allocates a thread's exception state at the thread's
    first throw; with memory exhausted, that allocation failed and ended the
    process. Each attempt runs in a fresh interpreter, in the main thread or
    a new one, under limits that put the failure at different points of the
    build."""
    outcomes = []
    for headroom in range(10, 60, 10):
        for threaded in (False, True):
            outcomes += run_child(f"""
                import threading
                import numpy as np
                import zyrt

                edges = np.random.default_rng(0).integers(0, 100_000, size=(1_000_000, 2))

                def attempt():
                    limit_to({headroom} << 20)
                    try:
                        zyrt.detect(edges)
                        print("built")
                    except MemoryError:
                        print("MemoryError")
                    finally:
                        unlimit()

                if {threaded}:
                    thread = threading.Thread(target=attempt)
                    thread.start()
                    thread.join()
                else:
                    attempt()
                small_call_works()
            """).split()
    assert "MemoryError" in outcomes, outcomes


# --- Memory exhausted while the result dict is built ----------------------------


def test_memory_running_out_while_the_dict_is_built_raises_memory_error():
    """Python's allocator is made to fail at one allocation after another
    (the detection itself allocates in C++, untouched); every failure must be
    MemoryError itself, not a TypeError about the conversion."""
    run_child("""
        try:
            import _testcapi
        except ImportError:
            print("skip: no _testcapi")
            raise SystemExit(0)

        core = ZYRT_Core(2000, [(i, i + 1) for i in range(1999)])
        expected = list(core.fit_predict(0).items())
        failures = set()
        for allocation in range(0, 4000, 5):
            _testcapi.set_nomemory(allocation, allocation + 1)
            try:
                result = core.fit_predict(0)
            except BaseException as error:
                _testcapi.remove_mem_hooks()
                failures.add(f"{type(error).__name__}: {error}"[:200])
                continue
            _testcapi.remove_mem_hooks()
            assert list(result.items()) == expected
        assert failures == {"MemoryError: "}, failures
        small_call_works()
    """)
