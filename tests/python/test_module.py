"""The module, the class and its constructor as Python sees them."""

import decimal
import glob
import os
import re
import shutil
import subprocess
import sys
import textwrap

import pytest

from core_or_reference import import_core
from graph_shapes import TWO_TRIANGLES

_zyrt_core = import_core()
ZYRT_Core = _zyrt_core.ZYRT_Core

TWO_TRIANGLES_RESULT = {5: 1, 4: 1, 3: 1, 2: 0, 1: 0, 0: 0}


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


def items(n, edges, max_iter=50):
    return list(ZYRT_Core(n, edges).fit_predict(max_iter).items())


def test_no_docstrings_and_the_stated_names():
    assert _zyrt_core.__doc__ is None
    assert ZYRT_Core.__doc__ is None
    assert ZYRT_Core.__name__ == ZYRT_Core.__qualname__ == "ZYRT_Core"
    assert ZYRT_Core.__module__ == "_zyrt_core"
    own = [name for name in vars(ZYRT_Core) if not name.startswith("__") or name == "__init__"]
    assert sorted(own) == ["__init__", "_pybind11_conduit_v1_", "fit_predict"]
    public = [name for name in vars(_zyrt_core) if not name.startswith("__")]
    assert public == ["ZYRT_Core"]


def test_method_docstrings_are_the_generated_signatures():
    init_doc = ZYRT_Core.__init__.__doc__
    assert init_doc.startswith("__init__(self: _zyrt_core.ZYRT_Core, arg0: ")
    assert ", arg1: " in init_doc and init_doc.rstrip().endswith("-> None")
    fit_doc = ZYRT_Core.fit_predict.__doc__
    assert fit_doc.startswith("fit_predict(self: _zyrt_core.ZYRT_Core, max_iter: ")
    assert fit_doc.rstrip().endswith("= 50) -> dict[int, int]")


@pytest.mark.parametrize(
    ("n", "expected_nodes"),
    [(3, 3), (True, 1), (Index(3), 3), (decimal.Decimal("3.7"), 3)],
    ids=["int", "True", "__index__", "Decimal truncated"],
)
def test_node_count_conversions_accepted(n, expected_nodes):
    result = ZYRT_Core(n, []).fit_predict()
    assert list(result) == list(range(expected_nodes - 1, -1, -1))


@pytest.mark.parametrize(
    "n",
    [3.0, 2147483648, -2147483649, 2**64, "3", None, Index(2**40)],
    ids=["float", "int32 max + 1", "int32 min - 1", "2^64", "str", "None", "__index__ too big"],
)
def test_node_count_conversions_refused_with_type_error(n):
    with pytest.raises(TypeError, match="incompatible constructor arguments"):
        ZYRT_Core(n, [])


def test_negative_node_count_is_the_vector_length_error():
    for n in (-1, -2147483648):
        with pytest.raises(ValueError, match=r"^vector$") as caught:
            ZYRT_Core(n, [])
        assert type(caught.value) is ValueError


EDGES = [(0, 1), (1, 2), (2, 0), (3, 2)]
EDGE_LIST_FORMS = {
    "list of tuples": lambda: list(EDGES),
    "tuple of lists": lambda: tuple([u, v] for u, v in EDGES),
    "generator": lambda: ((u, v) for u, v in EDGES),
    "zip": lambda: zip([u for u, _ in EDGES], [v for _, v in EDGES], strict=True),
    "dict items": lambda: {0: 1, 1: 2, 2: 0, 3: 2}.items(),
    "__index__ and bool ids": lambda: [(Index(0), Index(1)), (True, 2), (2, 0), (3, Index(2))],
}


@pytest.mark.parametrize("form", EDGE_LIST_FORMS, ids=list(EDGE_LIST_FORMS))
def test_edge_list_forms_build_the_same_model(form):
    for max_iter in (0, 1, 50):
        assert items(4, EDGE_LIST_FORMS[form](), max_iter) == items(4, EDGES, max_iter)


@pytest.mark.parametrize(
    "edges",
    [
        {0: 1},
        "01",
        b"\x00\x01",
        [[0, 1, 2]],
        [[0]],
        [{0, 1}],
        [(0, 1.0)],
        [(0, "1")],
        [(0, None)],
        [(0, 2147483648)],
        [0, 1],
        None,
        5,
    ],
    ids=[
        "dict",
        "str",
        "bytes",
        "three items",
        "one item",
        "set",
        "float id",
        "str id",
        "None id",
        "id out of int32",
        "flat ints",
        "None",
        "int",
    ],
)
def test_edge_lists_refused_with_type_error(edges):
    with pytest.raises(TypeError, match="incompatible constructor arguments"):
        ZYRT_Core(3, edges)


def test_an_error_raised_by_the_edge_iterable_propagates_unchanged():
    failure = LookupError("the third edge is unreadable")

    def edges():
        yield (0, 1)
        yield (1, 2)
        raise failure

    with pytest.raises(LookupError) as caught:
        ZYRT_Core(3, edges())
    assert caught.value is failure


@pytest.mark.parametrize(
    "call",
    [
        lambda: ZYRT_Core(3, edges=[]),
        lambda: ZYRT_Core(n=3, edges=[]),
        lambda: ZYRT_Core(arg0=3, arg1=[]),
        lambda: ZYRT_Core(3),
        lambda: ZYRT_Core(),
        lambda: ZYRT_Core(3, [], 50),
    ],
    ids=["edges keyword", "both keywords", "generated names", "one argument", "none", "three"],
)
def test_constructor_takes_exactly_two_positional_arguments(call):
    with pytest.raises(TypeError, match="incompatible constructor arguments"):
        call()


@pytest.mark.parametrize(
    ("n", "edges", "message"),
    [
        (0, [(0, 0)], "edge 0 is (0, 0), but the graph has no nodes (n = 0)"),
        (3, [(0, 1), (1, 3)], "edge 1 is (1, 3), but node ids must lie in 0 .. 2 (n = 3)"),
        (3, [(0, 1), (-1, 2)], "edge 1 is (-1, 2), but node ids must lie in 0 .. 2 (n = 3)"),
        (2, [(0, 1)] * 5 + [(2147483647, 0)], "edge 5 is (2147483647, 0), but node ids must lie in 0 .. 1 (n = 2)"),
    ],
)
def test_endpoints_out_of_range_are_refused_before_building(n, edges, message):
    with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
        ZYRT_Core(n, edges)


def test_a_second_init_is_ignored():
    core = ZYRT_Core(6, TWO_TRIANGLES)
    assert core.__init__(2, [(0, 1)]) is None
    assert core.__init__(-1, []) is None
    assert core.fit_predict() == TWO_TRIANGLES_RESULT
    assert list(core.fit_predict()) == [5, 4, 3, 2, 1, 0]


def test_instances_without_a_model_refuse_fit_predict():
    bare = ZYRT_Core.__new__(ZYRT_Core)
    with pytest.raises(ValueError, match="__init__ did not complete"):
        bare.fit_predict()

    failed = ZYRT_Core.__new__(ZYRT_Core)
    with pytest.raises(ValueError, match=r"^vector$"):
        failed.__init__(-1, [])
    with pytest.raises(ValueError, match="__init__ did not complete"):
        failed.fit_predict(0)
    # A later successful __init__ gives it a model after all.
    failed.__init__(6, TWO_TRIANGLES)
    assert failed.fit_predict() == TWO_TRIANGLES_RESULT


def test_instances_have_no_attribute_dictionary_but_may_be_subclassed():
    core = ZYRT_Core(2, [(0, 1)])
    with pytest.raises(AttributeError):
        core.label = "mine"
    assert not hasattr(core, "__dict__")

    class Named(ZYRT_Core):
        pass

    assert Named(6, TWO_TRIANGLES).fit_predict() == TWO_TRIANGLES_RESULT


def test_reimport_after_removal_gives_the_same_class():
    original = sys.modules.pop("_zyrt_core")
    try:
        import _zyrt_core as again

        assert again is original
        assert again.ZYRT_Core is ZYRT_Core
    finally:
        sys.modules["_zyrt_core"] = original


def test_isolated_subinterpreter_refuses_the_module():
    interpreters = pytest.importorskip("_interpreters")
    interpreter = interpreters.create()
    try:
        failure = interpreters.run_string(interpreter, "import _zyrt_core")
    finally:
        interpreters.destroy(interpreter)
    assert failure is not None
    assert failure.type.__name__ == "ImportError"
    assert "subinterpreters" in failure.msg


def other_cpythons():
    """Paths of CPython 3 interpreters on this machine other than 3.13, one per version."""
    candidates = glob.glob(os.path.expanduser("~/.pyenv/versions/3.*/bin/python3.*"))
    for directory in os.environ.get("PATH", "").split(os.pathsep):
        candidates += glob.glob(os.path.join(directory, "python3.*"))
    found = {}
    for path in sorted(candidates):
        if not re.fullmatch(r"python3\.\d+", os.path.basename(path)) or not os.access(path, os.X_OK):
            continue
        probe = subprocess.run(
            [path, "-c", "import sys; print(sys.implementation.name, sys.version_info[0], sys.version_info[1])"],
            capture_output=True,
            text=True,
        )
        if probe.returncode != 0:
            continue
        name, major, minor = probe.stdout.split()
        if name == "cpython" and major == "3" and minor != "13":
            found.setdefault(minor, path)
    return sorted(found.values())


def test_other_interpreter_versions_are_refused_with_the_version_message(tmp_path):
    interpreters = other_cpythons()
    if not interpreters:
        pytest.skip("no CPython other than 3.13 on this machine")
    # Under the name any CPython 3 looks for, whatever its own suffix.
    shutil.copy(_zyrt_core.__file__, tmp_path / "_zyrt_core.so")
    script = textwrap.dedent(
        """
        import sys
        sys.path.insert(0, sys.argv[1])
        try:
            import _zyrt_core
        except ImportError as error:
            print(str(error) == (
                "Python version mismatch: module was compiled for Python 3.13, but the "
                "interpreter version is incompatible: %s." % sys.version), repr(error))
        else:
            print("imported")
        """
    )
    for interpreter in interpreters:
        run = subprocess.run([interpreter, "-c", script, str(tmp_path)], capture_output=True, text=True)
        assert run.returncode == 0, (interpreter, run.stderr)
        assert run.stdout.startswith("True "), (interpreter, run.stdout)
