"""zyrt._native under stress: Ctrl-C stops a long construction or detection
within a fraction of a second, on one thread or on several; memory that
runs out ends in MemoryError with the interpreter still usable; and an
int32 edge array (read in place) that another thread changes during
construction gives a graph or a ValueError, never a crash. Each case runs in
a child interpreter."""

import child_interpreter

CHILD_PRELUDE = """
import os, signal, threading, time
import numpy as np
from zyrt import _native

TWO_TRIANGLES = np.array([(0, 1), (0, 2), (1, 2), (3, 4), (3, 5), (4, 5), (2, 3)], dtype=np.int32)

def small_call_works():
    order, community = _native.Model(6, TWO_TRIANGLES).detect(50)
    assert order.tolist() == [5, 4, 3, 2, 1, 0] and community.tolist() == [0, 0, 0, 1, 1, 1]

def grid(side):
    ids = np.arange(side * side, dtype=np.int32).reshape(side, side)
    across = np.column_stack((ids[:, :-1].ravel(), ids[:, 1:].ravel()))
    down = np.column_stack((ids[:-1, :].ravel(), ids[1:, :].ravel()))
    return side * side, np.concatenate((across, down))

def seconds_until_interrupted(work, after):
    '''Sends SIGINT to this process `after` seconds into work(); returns how
    long work() went on after the signal before KeyboardInterrupt ended it.'''
    sent = []
    def interrupt():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)
    timer = threading.Timer(after, interrupt)
    timer.start()
    try:
        work()
    except KeyboardInterrupt:
        return time.monotonic() - sent[0]
    finally:
        timer.cancel()
    raise AssertionError("the work ended before the signal")
"""


def run_child(body):
    return child_interpreter.run_child(CHILD_PRELUDE, body)


def test_ctrl_c_stops_construction_and_detection_soon():
    run_child("""
        n, edges = grid(3000)  # 18M edges: seconds to build on one thread, most of one on eight
        for threads, after in ((1, 0.5), (8, 0.2)):
            late = seconds_until_interrupted(lambda: _native.Model(n, edges, threads=threads), after=after)
            assert late < 0.5, f"construction went on {late:.2f} s after Ctrl-C on {threads} threads"
            small_call_works()

        n, edges = grid(700)  # every vote ties: all the sweeps run
        model = _native.Model(n, edges)
        expected = _native.Model(n, edges).detect(3)
        for threads in (1, 8):
            late = seconds_until_interrupted(lambda: model.detect(2**31 - 1, threads=threads), after=0.5)
            assert late < 0.5, f"detection went on {late:.2f} s after Ctrl-C on {threads} threads"
            # Interrupted, the model is as it was.
            assert all(np.array_equal(a, b) for a, b in zip(model.detect(3, threads=threads), expected))
    """)


def test_memory_running_out_raises_memory_error_and_leaves_the_interpreter_usable():
    run_child("""
        n, edges = grid(1000)
        small = np.array([(0, 1)], dtype=np.int32)
        limit_to(48 << 20)
        for attempt in range(3):
            for build in (lambda: _native.Model(n, edges), lambda: _native.Model(n, edges, threads=8),
                          lambda: _native.Model(400_000_000, small)):
                try:
                    build()
                except MemoryError:
                    pass
                else:
                    raise AssertionError("a model larger than the address space left was built")
            small_call_works()

        unlimit()
        model = _native.Model(n, edges)
        limit_to(8 << 20)
        for threads in (1, 8):
            try:
                model.detect(50, threads=threads)
            except MemoryError:
                pass
            else:
                raise AssertionError(f"detection ran in 8 MB on {threads} threads")
            small_call_works()
    """)


def test_edges_changed_by_another_thread_during_construction_give_a_graph_or_the_error():
    out = run_child("""
        from collections import Counter
        n, edges = grid(150)  # 44,700 edges
        changed = 20_000
        u, v = (int(x) for x in edges[changed])
        neighbours = set(edges[edges[:, 0] == u, 1]) | set(edges[edges[:, 1] == u, 0])
        stranger = next(w for w in range(n) if w != u and w not in neighbours)
        original = edges[changed].copy()

        def result(array):
            return [a.tolist() for a in _native.Model(n, array.copy()).detect(5)]

        graph_a = result(edges)
        outcomes = Counter()
        for run in range(400):
            # a valid edge in no list, an id out of range above and below, and int32's largest
            to = [(u, stranger), (u, n), (-1, v), (u, 2**31 - 1)][run % 4]
            changed_edges = edges.copy()
            changed_edges[changed] = to
            graph_b = result(changed_edges) if to == (u, stranger) else None
            stop = threading.Event()

            def flip():
                while not stop.is_set():
                    edges[changed] = to
                    edges[changed] = original

            flipper = threading.Thread(target=flip)
            flipper.start()
            try:
                model = _native.Model(n, edges, threads=(1, 8)[run // 4 % 2])
            except ValueError as error:
                message = str(error)
                assert (message == "the edge array changed while the graph was being built"
                        or message.startswith(f"edge {changed} is ")), message
                outcomes["changed" if message.startswith("the edge array") else "out of range"] += 1
                continue
            finally:
                stop.set()
                flipper.join()
                edges[changed] = original
            got = [a.tolist() for a in model.detect(5)]
            assert got == graph_a or got == graph_b, run
            outcomes["first graph" if got == graph_a else "second graph"] += 1
        print(dict(outcomes))
        # The array was read in place: the changes were seen.
        assert outcomes["first graph"] < 400, outcomes
    """)
    print(out)
