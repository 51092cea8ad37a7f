"""Where the bytes of a graph file come from: a path, an open file (binary,
or text, which is taken as UTF-8), or standard input.

A plain regular file is mapped into memory rather than read, where files can
be mapped. Compressed data (gzip, bzip2 or xz, recognised by its first bytes
whatever the name) is decompressed into one buffer, every stream of it as the tools do (data after
the last stream that starts no stream is refused, not dropped); so is
anything that cannot be mapped, such as a pipe, which is read to its end even
when it is non-blocking. What is read into a buffer is checked as it
arrives: content that is not text (a NUL byte, unless a binary format's magic
bytes lead it) is refused at once, and content larger than the process can
hold is refused before it is read.
"""

from __future__ import annotations

import bz2
import contextlib
import functools
import gzip
import io
import lzma
import mmap
import os
import re
import stat
import sys
import zlib
from collections.abc import Callable, Iterator
from dataclasses import dataclass
from typing import IO, Any, Union, cast

from .. import _native
from . import _platform
from .edge_list import native_read
from .errors import InputError, NotEnoughMemory
from .formats import is_binary

STANDARD_INPUT = "-"  # the command's name for standard input

# A path, or a file open for reading (binary, or text).
Source = Union[str, bytes, "os.PathLike[str]", IO[bytes], IO[str]]

_READ_BYTES = 16 << 20

_Opener = Callable[[IO[bytes]], io.BufferedIOBase]


def _gzip(file: IO[bytes]) -> io.BufferedIOBase:
    return gzip.GzipFile(fileobj=file, mode="rb")  # reads every member, and refuses data after the last


class _Streams(io.RawIOBase):
    """The decompressed content of every stream in file, one after another,
    as bzip2 and xz read them (Python's own readers drop whatever follows a
    stream when it starts no stream). Data after a stream that is not one is
    an OSError: it is not what the file was meant to hold."""

    def __init__(self, file: IO[bytes], decompressor: Callable[[], Any], compression: str) -> None:
        super().__init__()
        self._file = file
        self._magic = next(magic for magic, name, _ in _DECOMPRESSORS if name == compression)
        self._new_decompressor = decompressor
        self._decompressor = decompressor()
        self._compression = compression
        self._streams = 1

    def readable(self) -> bool:
        return True

    def readinto(self, buffer: Any) -> int:
        while True:
            if self._decompressor.eof:
                # xz pads between streams with NUL bytes, which its tool skips.
                rest = self._decompressor.unused_data or self._file.read(_READ_BYTES)
                while rest and not rest.strip(b"\0"):
                    rest = self._file.read(_READ_BYTES)
                if not rest:
                    return 0
                rest = rest.lstrip(b"\0")
                if len(rest) < _MAGIC_BYTES:
                    rest += self._file.read(_READ_BYTES)
                if not self._magic.match(rest):
                    raise OSError(f"what follows its {_ordinal(self._streams)} stream is not {self._compression}")
                self._decompressor = self._new_decompressor()
                self._streams += 1
                produced = self._decompressor.decompress(rest, len(buffer))
            else:
                data = self._file.read(_READ_BYTES) if self._decompressor.needs_input else b""
                if not data and self._decompressor.needs_input:
                    raise EOFError(f"it ends inside its {_ordinal(self._streams)} stream")
                produced = self._decompressor.decompress(data, len(buffer))
            if produced:
                buffer[: len(produced)] = produced
                return len(produced)


def _ordinal(number: int) -> str:
    return {1: "first", 2: "second", 3: "third"}.get(number, f"{number}th")


def _bzip2(file: IO[bytes]) -> io.BufferedIOBase:
    return io.BufferedReader(_Streams(file, bz2.BZ2Decompressor, "bzip2"), _READ_BYTES)


def _xz(file: IO[bytes]) -> io.BufferedIOBase:
    return io.BufferedReader(
        _Streams(file, functools.partial(lzma.LZMADecompressor, lzma.FORMAT_XZ), "xz"), _READ_BYTES
    )


# The magic bytes of each: bzip2's "BZh" and block size are followed by the
# magic of a block or of the stream's end (a text file may begin "BZh").
_DECOMPRESSORS: list[tuple[re.Pattern[bytes], str, _Opener]] = [
    (re.compile(rb"\x1f\x8b"), "gzip", _gzip),
    (re.compile(rb"BZh[1-9](?:\x31\x41\x59\x26\x53\x59|\x17\x72\x45\x38\x50\x90)"), "bzip2", _bzip2),
    (re.compile(rb"\xfd7zXZ\x00"), "xz", _xz),
]
_MAGIC_BYTES = 10


@dataclass(frozen=True)
class Loaded:
    """The whole content of an input, and how messages name it."""

    data: Any  # a readable buffer: an mmap, a bytearray or bytes
    name: str  # as messages give it: the path quoted, or "standard input"
    path: str | None  # the file's path, whose name may tell its format; None for a stream
    compression: str | None  # "gzip", "bzip2" or "xz"; None when stored plain


def describe(path: str) -> str:
    return "standard input" if path == STANDARD_INPUT else repr(path)


def standard_input_is_piped() -> bool:
    """Whether standard input holds data to read: a pipe, or a file
    redirected to it (a terminal, /dev/null or a closed input do not)."""
    if sys.stdin is None:
        return False
    try:
        mode = os.fstat(0).st_mode
    except OSError:
        return False
    return stat.S_ISFIFO(mode) or stat.S_ISREG(mode)


@contextlib.contextmanager
def loaded(
    source: Source, on_progress: Callable[[float], None] | None = None, *, dash_is_standard_input: bool = False
) -> Iterator[Loaded]:
    """The content of a path, of a binary file (read from where it stands),
    or with dash_is_standard_input, of standard input for STANDARD_INPUT;
    InputError when it cannot be read. on_progress hears the share read of a
    regular file being decompressed."""
    if dash_is_standard_input and source == STANDARD_INPUT:
        with _standard_input() as file, _contents(file, "standard input", on_progress) as (data, compression):
            yield Loaded(data, "standard input", None, compression)
    elif isinstance(source, (str, bytes, os.PathLike)):
        path = os.fsdecode(source)
        name = repr(path)
        try:
            file = open(path, "rb")  # noqa: SIM115 (closed by the with below; only open() is in this try)
        except OSError as error:
            raise _unreadable(name, error) from None
        with file, _contents(file, name, on_progress) as (data, compression):
            yield Loaded(data, name, path, compression)
    else:
        file_name = getattr(source, "name", None)
        named = file_name if isinstance(file_name, str) else None
        name = repr(named) if named is not None else "the input"
        if isinstance(source, io.TextIOBase):  # text already decoded: its characters as UTF-8
            yield Loaded(source.read().encode("utf-8", "surrogatepass"), name, named, None)
            return
        with _contents(_binary_file(source), name, on_progress) as (data, compression):
            yield Loaded(data, name, named, compression)


def _binary_file(source: object) -> IO[bytes]:
    """source, a binary file; TypeError, saying what is taken, for a source
    that is no file to read."""
    if isinstance(source, int) and not isinstance(source, bool):
        raise TypeError(
            f"a file descriptor ({source}) is not read: pass a path, or the file opened with open({source}, 'rb')"
        )
    if not callable(getattr(source, "read", None)):
        raise TypeError(f"expected a path or a file open for reading, not {type(source).__name__}")
    return cast(IO[bytes], source)


@contextlib.contextmanager
def _standard_input() -> Iterator[IO[bytes]]:
    if sys.stdin is None or sys.stdin.closed:
        raise _cannot_read("standard input", "it is closed")
    try:
        mode = os.fstat(0).st_mode
    except OSError as error:
        raise _unreadable("standard input", error) from None
    if stat.S_ISREG(mode):  # redirected from a file: mapped like one
        with open(0, "rb", closefd=False) as file:
            yield file
    else:
        with io.BufferedReader(_WaitingReader(0)) as file:
            yield file


def _unreadable(name: str, error: OSError) -> InputError:
    reasons = {
        FileNotFoundError: "no such file",
        IsADirectoryError: "it is a directory",
        PermissionError: "permission denied",
    }
    return _cannot_read(name, reasons.get(type(error)) or error.strerror or str(error))


def _cannot_read(name: str, reason: str) -> InputError:
    return InputError(f"cannot read {name}: {reason}")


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
                return _platform.read_into(self._descriptor, buffer)
            except BlockingIOError:
                _platform.wait_readable(self._descriptor)


@contextlib.contextmanager
def _contents(
    file: IO[bytes], name: str, on_progress: Callable[[float], None] | None
) -> Iterator[tuple[Any, str | None]]:
    """(the bytes, the compression) of an open file. A regular file that
    changes before its bytes are used up (by the body of the with-statement,
    for a mapped file) ends in InputError, whatever else the body raised:
    what was read is not the file."""
    try:
        before = _version(file)
        mapped = _mapped(file)
    except OSError as error:
        raise _unreadable(name, error) from None
    if mapped is None:
        try:
            with _refused_if_changed(file, name, before):
                data, compression = _read(file, name, on_progress)
        except OSError as error:
            raise _unreadable(name, error) from None
        yield data, compression
        return
    # A read past the end of a file truncated meanwhile (on any thread) finds
    # zeros instead of ending the process, and the guard tells.
    guard = _native.MappedInput(mapped)
    try:
        with _refused_if_changed(file, name, before, guard):
            yield mapped, None
    finally:
        guard.close()
        with contextlib.suppress(BufferError):  # an array still views it: the collector closes it
            mapped.close()


def _version(file: IO[bytes]) -> tuple[int, int] | None:
    """The size and modification time of a regular file (None for others),
    which any change to it changes."""
    if not _is_regular_file(file):
        return None
    status = os.fstat(file.fileno())
    return status.st_size, status.st_mtime_ns


@contextlib.contextmanager
def _refused_if_changed(
    file: IO[bytes], name: str, before: tuple[int, int] | None, guard: _native.MappedInput | None = None
) -> Iterator[None]:
    """InputError, in place of whatever else the body raised, when the file
    is no longer the version before, or the guard of its mapping found part
    of it gone: what was read is not the file."""

    def changed() -> bool:
        return (guard is not None and guard.changed) or _version(file) != before

    try:
        yield
    except Exception:
        if changed():
            raise _cannot_read(name, "it changed while it was read") from None
        raise
    if changed():
        raise _cannot_read(name, "it changed while it was read")


def _mapped(file: IO[bytes]) -> mmap.mmap | None:
    """The file mapped into memory, when it is a plain (uncompressed, not
    empty) regular file read from its start."""
    if not _is_regular_file(file) or file.tell() != 0 or os.fstat(file.fileno()).st_size == 0:
        return None
    if _decompressor(file.read(_MAGIC_BYTES))[1] is not None:
        file.seek(0)
        return None
    file.seek(0)
    return _platform.map_for_reading(file.fileno())


def _read(file: IO[bytes], name: str, on_progress: Callable[[float], None] | None) -> tuple[bytearray, str | None]:
    """The bytes of a file that is not mapped: decompressed, when they are
    compressed, into one buffer."""
    peek = getattr(file, "peek", None)
    if not callable(peek):  # no look ahead: read it all, then see
        data = _read_all(file, name, None, None, text_checked=False)
        compression, opener = _decompressor(bytes(data[:_MAGIC_BYTES]))
        if opener is not None:
            data = _read_all(opener(io.BytesIO(data)), name, compression, None)
        return data, compression
    compression, opener = _decompressor(peek(_MAGIC_BYTES)[:_MAGIC_BYTES])
    report = None
    if on_progress is not None and _is_regular_file(file):
        start, size = file.tell(), os.fstat(file.fileno()).st_size - file.tell()
        if size > 0:
            # Compressed input advances by the bytes consumed, not produced.
            def report() -> None:
                on_progress(min((file.tell() - start) / size, 1.0))

    return _read_all(file if opener is None else opener(file), name, compression, report), compression


def _decompressor(start: bytes) -> tuple[str | None, _Opener | None]:
    for magic, compression, opener in _DECOMPRESSORS:
        if magic.match(start):
            return compression, opener
    return None, None


def _read_all(
    stream: IO[bytes] | io.BufferedIOBase,
    name: str,
    compression: str | None,
    report: Callable[[], None] | None,
    *,
    text_checked: bool = True,
) -> bytearray:
    """All the bytes of stream, in one buffer; compression names the format
    that stream decompresses (for the message about bad data). Unless
    text_checked is False (the bytes may still be compressed), content
    that a binary format's magic bytes do not lead is refused as soon as a
    chunk shows it is not text."""
    buffer = bytearray()
    checked: bool | None = None if text_checked else False  # decided by the first chunk
    try:
        while chunk := _next_chunk(stream, buffer, name):
            buffer += chunk
            first = checked is None
            if first:
                checked = not is_binary(chunk)
            if checked and (first or b"\0" in chunk):  # the first chunk for a byte order mark too
                native_read(functools.partial(_native.check_text, buffer), buffer, name)
            if report is not None:
                report()
    except (OSError, EOFError, zlib.error, lzma.LZMAError) as error:
        if compression is None:
            raise
        raise InputError(f"{name} is not a valid {compression} file ({error})") from None
    return buffer


# What reading a chunk takes beside the buffer: the chunk, the buffer's
# growth and the decompressor's own (address space counts them all).
_ROOM_TO_GROW = 3 * _READ_BYTES


def _next_chunk(stream: IO[bytes] | io.BufferedIOBase, buffer: bytearray, name: str) -> bytes:
    """The next chunk of stream, once there is room for it beside buffer;
    NotEnoughMemory, before the process runs out, when there is not."""
    if buffer:  # a first chunk is read (or fails) as any other allocation
        room, bound = _native.memory_room()
        if room < _ROOM_TO_GROW + len(buffer) // 8:
            figure = _native.memory_figure(len(buffer) + room)
            raise NotEnoughMemory(f"reading {name} needs more than the {figure} this process can have ({bound})")
    return stream.read(_READ_BYTES)


def _is_regular_file(file: IO[bytes]) -> bool:
    try:
        return stat.S_ISREG(os.fstat(file.fileno()).st_mode) and file.seekable()
    except (AttributeError, OSError, ValueError):
        return False
