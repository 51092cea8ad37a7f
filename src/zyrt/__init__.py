"""Deterministic community detection for undirected graphs.

detect() takes a graph in the form you have it and returns a Partition in
your own node labels; compare() scores two partitions of the same nodes
against each other; the zyrt command does the same for edge list files.
"""

from importlib.metadata import PackageNotFoundError, version

from .adapters import WeightsIgnoredWarning
from .compare import compare
from .karate_club import KarateClub, karate_club
from .partition import Partition, detect

try:
    __version__ = version("zyrt")
except PackageNotFoundError:  # imported from a source tree, not installed
    __version__ = "unknown"

__all__ = [
    "KarateClub",
    "Partition",
    "WeightsIgnoredWarning",
    "__version__",
    "compare",
    "detect",
    "karate_club",
]
