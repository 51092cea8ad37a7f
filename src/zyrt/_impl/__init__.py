"""The workings of the zyrt package: readers, adapters, the command and the
code behind the public names, which zyrt exports. Nothing here is public; it
may change between versions."""

from typing import TypeVar

_Class = TypeVar("_Class", bound=type)


def public(cls: _Class) -> _Class:
    """Marks a class that zyrt exports: it shows as zyrt.Name in reprs,
    tracebacks and the documentation, and pickles under that name."""
    cls.__module__ = "zyrt"
    return cls
