"""The errors raised for input that cannot be used, and for work that
cannot have the memory it needs, with a message for people."""


class InputError(ValueError):
    """Input that cannot be read or does not describe a graph.

    Its message is one line, fit to show as it is.
    """


class NotEnoughMemory(MemoryError):
    """Work refused before it began, as it needs more memory than the process
    can have: physical memory and swap, the memory cgroup's limit, or the
    process's own limits.

    Its message is one line saying what was needed and what there was.
    """
