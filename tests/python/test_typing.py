"""The types that users see: the stub of the native module matches the
binding, and the package is fully typed."""

import ast
import re
import subprocess
import sys
from pathlib import Path

import pytest

from core_or_reference import HAS_CORE, import_core, needs_core

HERE = Path(__file__).parent
# The project's own settings for mypy, so that the package is checked as installed
# here the way `make lint` checks its sources.
MYPY_CONFIG = HERE.parents[1] / "pyproject.toml"


def run_mypy(*arguments, cwd):
    return subprocess.run(
        [
            sys.executable,
            "-m",
            "mypy",
            "--config-file",
            MYPY_CONFIG,
            "--strict",
            "--cache-dir",
            cwd / ".mypy_cache",
            *arguments,
        ],
        capture_output=True,
        text=True,
        cwd=cwd,
    )


def core_stub():
    return Path(import_core().__file__).parent / "_zyrt_core-stubs" / "__init__.pyi"


def test_stubs_are_installed_where_type_checkers_look(tmp_path):
    """mypy finds _zyrt_core's as a stub package, and stubtest finds nothing
    missing or extra in the stubs of the modules there are."""
    if HAS_CORE:
        assert core_stub().is_file()
        modules = ["_zyrt_core", "zyrt"]
    else:  # the allowlist names _zyrt_core's class as well
        modules = ["zyrt", "--ignore-unused-allowlist"]
    result = subprocess.run(
        [
            sys.executable,
            "-m",
            "mypy.stubtest",
            *modules,
            "--mypy-config-file",
            MYPY_CONFIG,
            "--allowlist",
            HERE / "stubtest_allowlist.txt",
        ],
        capture_output=True,
        text=True,
        cwd=tmp_path,
    )
    assert result.returncode == 0, result.stdout + result.stderr


def _signature(function):
    """Parameter names, annotations and defaults, and the return annotation,
    with the module prefixes that stubs and docstrings write differently
    removed."""
    arguments = function.args
    parameters = arguments.posonlyargs + arguments.args
    defaults = [None] * (len(parameters) - len(arguments.defaults)) + arguments.defaults
    after_self = [
        (parameter.arg, _plain(parameter.annotation), _plain(default))
        for parameter, default in zip(parameters, defaults, strict=True)
    ][1:]
    return after_self, _plain(function.returns)


def _plain(node):
    if node is None:
        return None
    return re.sub(r"\b(typing|collections\.abc|_zyrt_core)\.", "", ast.unparse(node))


@needs_core
@pytest.mark.parametrize("name", ["__init__", "fit_predict"])
def test_stub_signatures_match_the_bindings_own(name):
    """pybind11 writes each method's signature as the first line of its
    docstring; stubtest cannot read those, so they are compared here."""
    docstring_line = getattr(import_core().ZYRT_Core, name).__doc__.splitlines()[0]
    from_binding = ast.parse(f"def {docstring_line}: ...").body[0]
    stub_class = next(node for node in ast.parse(core_stub().read_text()).body if isinstance(node, ast.ClassDef))
    from_stub = next(node for node in stub_class.body if isinstance(node, ast.FunctionDef) and node.name == name)
    assert _signature(from_stub) == _signature(from_binding)


def test_package_and_its_use_type_check_strictly(tmp_path):
    sample = tmp_path / "sample.py"
    sample.write_text(
        "import zyrt\n"
        "from zyrt.metrics import adjusted_rand_index\n"
        "partition = zyrt.detect([('a', 'b'), ('b', 'c')], max_iter=10)\n"
        "reveal_type(partition.membership)\n"
        "largest: int = max(partition.sizes)\n"
        "score: float = partition.modularity + adjusted_rand_index([1, 2], [3, 4])\n"
        "club: zyrt.KarateClub = zyrt.karate_club()\n"
        "reveal_type(partition.labels)\n"
        "reveal_type(partition[0])\n"
        "for community in partition:\n"
        "    reveal_type(community)\n"
        "agreement: float = zyrt.compare(partition, club.factions, method='ari')\n"
        "table = zyrt.detect([(1, 2, 0.5)], source=None)\n"
        "import warnings\n"
        "warnings.simplefilter('ignore', zyrt.WeightsIgnoredWarning)\n"
        "class Drawing: ...\n"
        "reveal_type(partition.to_networkx(Drawing()))\n"
    )
    package = run_mypy("-p", "zyrt", cwd=tmp_path)
    assert package.returncode == 0, package.stdout
    result = run_mypy(sample, cwd=tmp_path)
    assert result.returncode == 0, result.stdout
    revealed = result.stdout.replace("builtins.", "")  # older mypy names the module
    assert 'sample.py:4: note: Revealed type is "dict[str, int]"' in revealed
    assert 'sample.py:8: note: Revealed type is "numpy.ndarray[' in revealed
    assert 'sample.py:9: note: Revealed type is "set[str]"' in revealed
    assert 'sample.py:11: note: Revealed type is "set[str]"' in revealed
    assert 'sample.py:17: note: Revealed type is "sample.Drawing"' in revealed  # the graph it was given

    wrong = tmp_path / "wrong.py"
    wrong.write_text("import zyrt\nzyrt.compare({1: 2}, {1: 2}, method='rand')\n")
    assert 'Argument "method"' in run_mypy(wrong, cwd=tmp_path).stdout


@needs_core
def test_core_module_use_type_checks_strictly(tmp_path):
    sample = tmp_path / "sample.py"
    sample.write_text("import _zyrt_core\nreveal_type(_zyrt_core.ZYRT_Core(3, [(0, 1)]).fit_predict())\n")
    result = run_mypy(sample, cwd=tmp_path)
    assert result.returncode == 0, result.stdout
    assert 'sample.py:2: note: Revealed type is "dict[int, int]"' in result.stdout.replace("builtins.", "")

    wrong = tmp_path / "wrong.py"
    wrong.write_text("import _zyrt_core\n_zyrt_core.ZYRT_Core(3, [(0, 1)]).fit_predict(max_iter='x')\n")
    assert 'Argument "max_iter"' in run_mypy(wrong, cwd=tmp_path).stdout
