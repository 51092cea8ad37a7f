# Types of the native module, as its binding declares them.

import collections.abc
import typing

class ZYRT_Core:
    def __init__(
        self,
        arg0: typing.SupportsInt | typing.SupportsIndex,
        arg1: collections.abc.Sequence[
            tuple[typing.SupportsInt | typing.SupportsIndex, typing.SupportsInt | typing.SupportsIndex]
        ],
        /,
    ) -> None: ...
    def fit_predict(self, max_iter: typing.SupportsInt | typing.SupportsIndex = 50) -> dict[int, int]: ...
