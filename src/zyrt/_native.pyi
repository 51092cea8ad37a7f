# Types of the package's native module.

from collections.abc import Callable
from typing import Any, Protocol

import numpy as np
import numpy.typing as npt
from typing_extensions import Buffer  # collections.abc's from 3.12 on

class Model:
    def __init__(
        self,
        node_count: int,
        first: npt.NDArray[np.integer[Any]],
        second: npt.NDArray[np.integer[Any]] | None = None,
        *,
        threads: int = 1,
        on_progress: Callable[[float], object] | None = None,
    ) -> None: ...
    def detect(self, max_iter: int, *, threads: int = 1) -> tuple[npt.NDArray[np.int32], npt.NDArray[np.int32]]: ...
    def community_counts(
        self, community: npt.NDArray[np.int32], *, threads: int = 1
    ) -> tuple[npt.NDArray[np.int64], npt.NDArray[np.int64]]: ...
    @property
    def node_count(self) -> int: ...
    @property
    def edge_count(self) -> int: ...
    @property
    def model_bytes(self) -> int: ...

# Reading graph files and writing result rows.

class TextLabels:
    def __init__(self, labels: list[str]) -> None: ...
    def __len__(self) -> int: ...
    def __getitem__(self, index: int) -> str: ...
    def tolist(self) -> list[str]: ...
    def first_unfit_for_tsv(self) -> int | None: ...

class MappedInput:
    def __init__(self, mapped: Buffer) -> None: ...
    @property
    def changed(self) -> bool: ...
    def close(self) -> None: ...

class ReadError(ValueError):
    # The failure as data: Python words the message (zyrt._impl.edge_list.read_error).
    kind: str  # "no_edges", "not_text", "malformed" or "too_large"
    line: int | None  # the line it is about, or None for the whole input
    text: str  # what is wrong, after the input's name and line
    predicate: bool  # text reads as a predicate of them rather than after a colon
    shown: str | None  # None, "text" or "bytes": how to show the input's bytes at span
    span: tuple[int, int]

def read_edge_list(
    data: Buffer,
    *,
    header: bool | None = None,
    weights: bool = False,
    threads: int = 1,
    min_block_bytes: int = 1048576,
    max_nodes: int = 2147483647,
    max_edges: int = 2147483647,
) -> dict[str, Any]: ...
def read_matrix_market(
    data: Buffer, *, weights: bool = False, max_nodes: int = 2147483647, max_edges: int = 2147483647
) -> dict[str, Any]: ...
def read_metis(
    data: Buffer, *, weights: bool = False, max_nodes: int = 2147483647, max_edges: int = 2147483647
) -> dict[str, Any]: ...
def check_text(data: Buffer) -> None: ...
def check_declared_nodes(nodes: int, input_bytes: int, line: int, nodes_word: str) -> None: ...

class _Writable(Protocol):
    def write(self, data: bytes, /) -> int: ...

def write_rows(
    target: int | _Writable,
    format: str,
    node_order: npt.NDArray[np.integer[Any]],
    community: npt.NDArray[np.integer[Any]],
    labels: TextLabels | npt.NDArray[np.integer[Any]] | list[str],
) -> None: ...

# Metrics.

def community_counts(
    edges: npt.NDArray[np.integer[Any]], community: npt.NDArray[np.integer[Any]], *, threads: int = 1
) -> tuple[npt.NDArray[np.int64], npt.NDArray[np.int64]]: ...

# Labels.

def first_appearance_ids(
    labels: npt.NDArray[np.int32] | npt.NDArray[np.int64], *, threads: int = 1, max_nodes: int = 2147483647
) -> tuple[npt.NDArray[np.int32], npt.NDArray[np.int64]]: ...

# Memory.

def check_model_memory(nodes: int, edges: int) -> None: ...
def memory_room() -> tuple[int, str]: ...
def memory_figure(bytes: int) -> str: ...
