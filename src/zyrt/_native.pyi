# Types of the package's native module.

from collections.abc import Buffer, Callable
from typing import Any, Protocol

import numpy as np
import numpy.typing as npt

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
    @property
    def node_count(self) -> int: ...
    @property
    def edge_count(self) -> int: ...
    @property
    def model_bytes(self) -> int: ...

def check_model_memory(nodes: int, edges: int) -> None: ...
def memory_room() -> tuple[int, str]: ...

# Reading graph files and writing result rows.

class TextLabels:
    def __init__(self, labels: list[str]) -> None: ...
    def __len__(self) -> int: ...
    def __getitem__(self, index: int) -> str: ...
    def tolist(self) -> list[str]: ...
    def first_unfit_for_tsv(self) -> int | None: ...

class ReadError(ValueError): ...

def read_edge_list(
    data: Buffer,
    *,
    header: bool | None = None,
    threads: int = 1,
    min_block_bytes: int = 1048576,
    max_nodes: int = 2147483647,
    max_edges: int = 2147483647,
) -> dict[str, Any]: ...
def read_matrix_market(data: Buffer, *, max_nodes: int = 2147483647, max_edges: int = 2147483647) -> dict[str, Any]: ...
def read_metis(data: Buffer, *, max_nodes: int = 2147483647, max_edges: int = 2147483647) -> dict[str, Any]: ...
def is_matrix_market(data: Buffer) -> bool: ...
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
    labels: npt.NDArray[np.int64], *, threads: int = 1, max_nodes: int = 2147483647
) -> tuple[npt.NDArray[np.int32], npt.NDArray[np.int64]]: ...
