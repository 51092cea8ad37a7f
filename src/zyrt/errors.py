"""The error raised for input that cannot be used, with a message for people,
and the one way such a message is worded."""

from __future__ import annotations


class InputError(ValueError):
    """Input that cannot be read or does not describe a graph.

    Its message is one line, fit to show as it is.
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
