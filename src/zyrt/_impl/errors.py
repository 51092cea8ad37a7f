"""The errors raised for input that cannot be used, and for work that
cannot have the memory it needs, with a message for people; and the one way
an input error's message is worded."""

from __future__ import annotations

from . import public


@public
class InputError(ValueError):
    """Input that cannot be read or does not describe a graph.

    `read_edge_list` raises it; the zyrt command shows its message after
    ``zyrt: error:``. A subclass of ValueError.

    Its message is one line, fit to show as it is: the input's name, the line
    where that applies, what is wrong and the text in question.

    Examples
    --------
    >>> import io
    >>> try:
    ...     zyrt.read_edge_list(io.BytesIO(b"1 2\\n2 3\\n4\\n"))
    ... except zyrt.InputError as error:
    ...     print(error)
    the input, line 3: expected two node labels: '4'
    """


class NotEnoughMemory(MemoryError):
    """Work refused before it began, as it needs more memory than the process
    can have: physical memory and swap, the memory cgroup's limit, or the
    process's own limits.

    Its message is one line saying what was needed and what there was.
    """


def input_error(
    name: str, text: str, *, line: int | None = None, predicate: bool = False, shown: str | None = None
) -> InputError:
    """The InputError about the input called name, or about one of its lines:
    text reads as a predicate of it ("'g.txt' has no edges") or, by default,
    after a colon ("'g.txt', line 2: expected two node labels"); shown, such
    as the offending line quoted, follows after a colon."""
    subject = name if line is None else f"{name}, line {line}"
    message = f"{subject} {text}" if predicate else f"{subject}: {text}"
    return InputError(message if shown is None else f"{message}: {shown}")
