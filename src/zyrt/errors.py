"""The error raised for input that cannot be used, with a message for people."""


class InputError(ValueError):
    """Input that cannot be read or does not describe a graph.

    Its message is one line, fit to show as it is.
    """
