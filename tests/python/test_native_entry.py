"""The rules that every entry into the native modules follows, checked on
every class, function and method: an instance whose __init__ did not
complete is refused, a second __init__ changes nothing, threads is checked
the one way, a wrong dtype is a TypeError, and a reader's failure arrives as
data."""

import io
import mmap

import numpy as np
import pytest

from core_or_reference import HAS_CORE
from zyrt import _native

EDGES = np.array([[0, 1], [1, 2], [2, 0]], dtype=np.int32)

# Every member of every class that holds native state, called as a user would.
NATIVE_MEMBERS = {
    _native.Model: {
        "detect": lambda model: model.detect(1),
        "community_counts": lambda model: model.community_counts(np.array([0, 0, 1], np.int32)),
        "node_count": lambda model: model.node_count,
        "edge_count": lambda model: model.edge_count,
        "model_bytes": lambda model: model.model_bytes,
    },
    _native.TextLabels: {
        "__len__": len,
        "__getitem__": lambda labels: labels[0],
        "tolist": lambda labels: labels.tolist(),
        "first_unfit_for_tsv": lambda labels: labels.first_unfit_for_tsv(),
    },
    _native.MappedInput: {
        "changed": lambda guard: guard.changed,
        "close": lambda guard: guard.close(),
    },
}
# How to build each, and a second, different set of arguments.
BUILT = {
    _native.Model: ((3, EDGES), (5, EDGES[:1])),
    _native.TextLabels: ((["a", "b"],), (["c"],)),
    _native.MappedInput: ((mmap.mmap(-1, mmap.PAGESIZE),), (mmap.mmap(-1, 2 * mmap.PAGESIZE),)),
}
MEMBERS = dict(NATIVE_MEMBERS)
if HAS_CORE:  # _zyrt_core is built for CPython 3.13 alone
    from _zyrt_core import ZYRT_Core

    MEMBERS[ZYRT_Core] = {"fit_predict": lambda core: core.fit_predict()}
    BUILT[ZYRT_Core] = ((3, EDGES.tolist()), (5, [(0, 1)]))


def members(cls):
    return {name for name in vars(cls) if not name.startswith("_") or name in ("__len__", "__getitem__")}


def test_every_class_and_member_is_listed_here():
    classes = {value for value in vars(_native).values() if isinstance(value, type)} - {_native.ReadError}
    assert classes == set(NATIVE_MEMBERS)
    for cls, calls in MEMBERS.items():
        assert set(calls) == members(cls), cls


@pytest.mark.parametrize("cls", list(MEMBERS), ids=lambda cls: cls.__name__)
def test_a_half_built_instance_is_refused_by_every_member(cls):
    bare = cls.__new__(cls)
    refusal = rf"^{cls.__name__} instance is uninitialized: its __init__ did not complete$"
    for call in MEMBERS[cls].values():
        with pytest.raises(ValueError, match=refusal):
            call(bare)
    # A later __init__ builds it after all; a second one leaves it as it was.
    first, second = BUILT[cls]
    bare.__init__(*first)
    before = [call(bare) for call in MEMBERS[cls].values()]
    assert bare.__init__(*second) is None
    after = [call(bare) for call in MEMBERS[cls].values()]
    assert repr(after) == repr(before)


def test_a_half_built_table_of_labels_is_refused_as_an_argument():
    bare = _native.TextLabels.__new__(_native.TextLabels)
    with pytest.raises(ValueError, match="TextLabels instance is uninitialized"):
        _native.write_rows(io.BytesIO(), "tsv", np.arange(1), np.zeros(1, np.int64), bare)


# Every function and method that takes threads, called with that many.
WITH_THREADS = {
    "Model": lambda threads: _native.Model(3, EDGES, threads=threads),
    "Model.detect": lambda threads: _native.Model(3, EDGES).detect(1, threads=threads),
    "Model.community_counts": lambda threads: _native.Model(3, EDGES).community_counts(
        np.zeros(3, np.int32), threads=threads
    ),
    "read_edge_list": lambda threads: _native.read_edge_list(b"1 2\n", threads=threads),
    "first_appearance_ids": lambda threads: _native.first_appearance_ids(np.arange(4), threads=threads),
    "community_counts": lambda threads: _native.community_counts(EDGES, np.zeros(3, np.int32), threads=threads),
}


def test_every_threads_parameter_is_listed_here():
    taking = {name for name, value in vars(_native).items() if callable(value) and "threads:" in (value.__doc__ or "")}
    taking |= {
        f"{cls.__name__}.{name}" if name != "__init__" else cls.__name__
        for cls in NATIVE_MEMBERS
        for name, member in vars(cls).items()
        if "threads:" in (getattr(member, "__doc__", None) or "")
    }
    assert taking == set(WITH_THREADS)


@pytest.mark.parametrize("call", list(WITH_THREADS.values()), ids=list(WITH_THREADS))
def test_threads_is_checked_the_one_way(call):
    for threads in (0, -1, -(2**31)):
        with pytest.raises(ValueError, match=rf"^threads must be at least 1, not {threads}$"):
            call(threads)
    for threads in (1.0, "2", None, 2**31):
        with pytest.raises(TypeError):
            call(threads)
    call(1)
    call(3)


@pytest.mark.parametrize(
    "call",
    [
        lambda: _native.Model(3, EDGES.astype(np.float64)),
        lambda: _native.community_counts(EDGES.astype(np.int64), np.zeros(3, np.int32)),
        lambda: _native.community_counts(EDGES, np.zeros(3, np.float32)),
        lambda: _native.Model(3, EDGES).community_counts(np.zeros(3, np.int64)),
        lambda: _native.first_appearance_ids(np.arange(4, dtype=np.float64)),
        lambda: _native.write_rows(io.BytesIO(), "tsv", np.arange(1.0), np.zeros(1, np.int64), ["a"]),
    ],
)
def test_a_wrong_dtype_is_a_type_error_in_every_binding(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize(
    ("call", "fields"),
    [
        (lambda: _native.read_edge_list(b""), ("no_edges", None, "has no edges", True, None, (0, 0))),
        (
            lambda: _native.read_edge_list(b"1 2\n 3 \n"),
            ("malformed", 2, "expected two node labels", False, "text", (4, 7)),  # the whole line
        ),
        (lambda: _native.read_edge_list(b"1 2\n\xff 3\n"), ("not_text", 2, "is not UTF-8 text", True, "bytes", (4, 7))),
        (
            lambda: _native.read_metis(b"3 1\n2\n1\n\n", max_nodes=2),
            ("too_large", None, "3 nodes is more than the detector's limit of 2", False, None, (0, 0)),
        ),
        (
            lambda: _native.first_appearance_ids(np.arange(4), max_nodes=3),
            ("too_large", None, "4 distinct nodes is more than the detector's limit of 3", False, None, (0, 0)),
        ),
        (
            lambda: _native.check_declared_nodes(2**31 - 1, 20, 2, "rows"),
            (
                "too_large",
                2,
                "declares 2147483647 rows, more than a file of 20 bytes can justify "
                "(1048576, or one a byte of a larger file)",
                True,
                None,
                (0, 0),
            ),
        ),
        (
            lambda: _native.check_text(b"1 2\n\x00"),
            (
                "not_text",
                None,
                "is not text: line 2 holds a NUL byte "
                "(as UTF-16 text without a byte order mark does: save it as UTF-8)",
                True,
                None,
                (0, 0),
            ),
        ),
    ],
)
def test_a_read_error_is_data(call, fields):
    with pytest.raises(_native.ReadError) as raised:
        call()
    error = raised.value
    assert (error.kind, error.line, error.text, error.predicate, error.shown, error.span) == fields
