# Types of the package's native module.

from typing import Any

import numpy as np
import numpy.typing as npt

class Model:
    def __init__(
        self, node_count: int, first: npt.NDArray[np.integer[Any]], second: npt.NDArray[np.integer[Any]] | None = None
    ) -> None: ...
    def detect(self, max_iter: int) -> tuple[npt.NDArray[np.int32], npt.NDArray[np.int32]]: ...
    @property
    def node_count(self) -> int: ...
    @property
    def edge_count(self) -> int: ...
