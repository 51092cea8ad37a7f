"""Reading the raw bytes of an edge list from a file or standard input,
decompressing gzip data (recognised by its magic bytes, whatever the name)."""

from __future__ import annotations

import gzip
import io
import os
import select
import sys
import zlib
from collections.abc import Callable
from typing import Any

from .errors import InputError

STANDARD_INPUT = "-"

_GZIP_MAGIC = b"\x1f\x8b"
_READ_BYTES = 16 << 20


def describe(path: str) -> str:
    return "standard input" if path == STANDARD_INPUT else repr(path)


def read_input(path: str, on_progress: Callable[[float], None] | None = None) -> bytes:
    """All bytes of the file at path, or of standard input for "-"."""
    try:
        if path == STANDARD_INPUT:
            if sys.stdin is None or sys.stdin.closed:
                raise InputError("cannot read standard input: it is closed")
            stdin = io.BufferedReader(_WaitingReader(sys.stdin.fileno()))
            return _read_all(stdin, None, on_progress, path)
        with open(path, "rb") as file:
            return _read_all(file, os.fstat(file.fileno()).st_size, on_progress, path)
    except FileNotFoundError:
        raise InputError(f"cannot read {describe(path)}: no such file") from None
    except IsADirectoryError:
        raise InputError(f"cannot read {describe(path)}: it is a directory") from None
    except PermissionError:
        raise InputError(f"cannot read {describe(path)}: permission denied") from None
    except OSError as error:
        raise InputError(f"cannot read {describe(path)}: {error.strerror or error}") from None


class _WaitingReader(io.RawIOBase):
    """Reads a descriptor to its end even when it is non-blocking (its
    O_NONBLOCK flag is shared with whoever handed it over, so it is left as
    it is): "nothing yet" means waiting for more, not the end of the input."""

    def __init__(self, descriptor: int) -> None:
        super().__init__()
        self._descriptor = descriptor

    def readable(self) -> bool:
        return True

    def readinto(self, buffer: Any) -> int:
        while True:
            try:
                return os.readv(self._descriptor, [buffer])
            except BlockingIOError:
                poll = select.poll()
                poll.register(self._descriptor, select.POLLIN)
                poll.poll()


def _read_all(
    file: io.BufferedReader[Any],
    size: int | None,
    on_progress: Callable[[float], None] | None,
    path: str,
) -> bytes:
    compressed = file.peek(len(_GZIP_MAGIC))[: len(_GZIP_MAGIC)] == _GZIP_MAGIC
    stream: io.BufferedIOBase = gzip.GzipFile(fileobj=file, mode="rb") if compressed else file
    chunks: list[bytes] = []
    try:
        while chunk := stream.read(_READ_BYTES):
            chunks.append(chunk)
            if on_progress is not None and size:
                # Compressed input advances by the bytes consumed, not produced.
                on_progress(min(file.tell() / size, 1.0))
    except (gzip.BadGzipFile, EOFError, zlib.error) as error:
        raise InputError(f"{describe(path)} is not a valid gzip file ({error})") from None
    return b"".join(chunks)
