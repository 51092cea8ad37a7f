"""Deterministic community detection for undirected graphs.

detect() takes a graph in the form you have it and returns a Partition in
your own node labels; detect_groups() detects one graph per group of rows of
an edge table (zyrt.dask and zyrt.spark do the same on a cluster); compare()
scores two partitions of the same nodes against each other, and modularity()
any partition of a graph; read_edge_list() reads graph files (edge lists and
the other formats the zyrt command reads) into an EdgeList that detect() takes,
and raises InputError for a file it cannot read as a graph. karate_club()
gives the example graph, and zyrt.metrics the scores on plain arrays.

The names in __all__ are the package's public interface, with the submodules
zyrt.dask and zyrt.spark; its workings are in zyrt._impl, which is private
and may change between versions.
"""

from __future__ import annotations

from importlib import import_module
from typing import TYPE_CHECKING, Any

if TYPE_CHECKING:
    from . import metrics
    from ._impl.adapters import WeightsIgnoredWarning
    from ._impl.compare import compare
    from ._impl.edge_list import EdgeList
    from ._impl.errors import InputError
    from ._impl.groups import GroupResult, detect_groups
    from ._impl.karate_club import KarateClub, karate_club
    from ._impl.partition import Partition, detect
    from ._impl.reading import read_edge_list
    from ._impl.scoring import modularity

    __version__: str

__all__ = [
    "EdgeList",
    "GroupResult",
    "InputError",
    "KarateClub",
    "Partition",
    "WeightsIgnoredWarning",
    "__version__",
    "compare",
    "detect",
    "detect_groups",
    "karate_club",
    "metrics",
    "modularity",
    "read_edge_list",
]

# The public names are loaded on first use rather than here, as they bring in
# numpy: so the zyrt command starts without it, and can still report in its
# own words when numpy cannot be loaded (for want of memory, say).
_HOME = {
    "KarateClub": "_impl.karate_club",
    "karate_club": "_impl.karate_club",
    "Partition": "_impl.partition",
    "detect": "_impl.partition",
    "detect_groups": "_impl.groups",
    "GroupResult": "_impl.groups",
    "WeightsIgnoredWarning": "_impl.adapters",
    "compare": "_impl.compare",
    "EdgeList": "_impl.edge_list",
    "InputError": "_impl.errors",
    "read_edge_list": "_impl.reading",
    "modularity": "_impl.scoring",
}
_SUBMODULES = ("metrics",)


def __getattr__(name: str) -> Any:
    if name == "__version__":
        value: Any = _version()
    elif name in _SUBMODULES:
        value = import_module(f".{name}", __name__)
    elif name in _HOME:
        value = getattr(import_module(f".{_HOME[name]}", __name__), name)
    else:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    globals()[name] = value
    return value


def __dir__() -> list[str]:
    return sorted(set(globals()) | set(__all__))


def _version() -> str:
    from importlib.metadata import PackageNotFoundError, version

    try:
        return version("zyrt")
    except PackageNotFoundError:  # imported from a source tree, not installed
        return "unknown"
