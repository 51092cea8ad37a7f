"""The files that results go to.

An output is checked and opened before the work, so that a name that cannot
be written fails at once rather than after it. A regular file, or a new one,
appears complete or not at all: the content goes to a file without a name in
the target's directory, which takes the target's name only once complete,
so that nothing is left behind whatever ends the program. A symbolic link is
followed, and the file it names is the one replaced. Character devices and
FIFOs are written to directly: they cannot be replaced, and must not be.
"""

from __future__ import annotations

import contextlib
import os
import re
import signal
import stat
import threading
from collections.abc import Iterator
from types import FrameType
from typing import IO, Any, ClassVar

from . import _platform

# Partial content has a name only where the file system cannot make a file
# without one (see _platform.open_unnamed), and for the moment between
# linking it and renaming it over the target. A name of this form whose file nobody holds
# locked was left by a process that was killed: the next output into that
# directory removes it.
_PARTIAL_PREFIX = ".zyrt-partial-"
_PARTIAL_SUFFIX = ".tmp"
_PARTIAL_NAME = re.compile(re.escape(_PARTIAL_PREFIX) + r"[0-9a-f]{12}" + re.escape(_PARTIAL_SUFFIX))


class OutputError(Exception):
    """An output that cannot be written, with a one-line message that names
    the file as the user gave it."""


class Terminated(BaseException):
    """SIGTERM or SIGHUP arrived while a partial file had a name: raised so
    that the file is removed on the way out."""

    def __init__(self, signal_number: int) -> None:
        super().__init__(signal_number)
        self.signal_number = signal_number


def _unwritable(path: str, reason: str) -> OutputError:
    return OutputError(f"cannot write {path!r}: {reason}")


def _failure(path: str, error: OSError) -> OutputError:
    reason = error.strerror or str(error)
    return _unwritable(path, reason[:1].lower() + reason[1:])


@contextlib.contextmanager
def open_output(path: str) -> Iterator[Output]:
    """The output at path, opened now; whatever it has not committed when
    the block ends is discarded."""
    output = _open(path)
    try:
        yield output
    finally:
        output.discard()


class Output:
    """A destination, opened but not yet written."""

    def __init__(self, path: str) -> None:
        self.path = path  # as the user gave it, for messages

    @property
    def replaces(self) -> os.stat_result | None:
        """The existing regular file that committing replaces."""
        return None

    @property
    def target(self) -> str | None:
        """The real path of the regular file that committing makes or replaces."""
        return None

    @property
    def written_through(self) -> bool:
        """Whether the output is a FIFO or a device, written to directly."""
        return False

    @contextlib.contextmanager
    def writing(self) -> Iterator[IO[bytes]]:
        """The stream to write the whole content to; flushed at the end."""
        try:
            stream = self._stream()
            yield stream
            stream.flush()
            self._finish(stream)
        except OSError as error:
            raise _failure(self.path, error) from None

    def commit(self) -> None:
        """Makes the written content the output's."""

    def discard(self) -> None:
        """Lets go of what was not committed; harmless after commit."""

    def _stream(self) -> IO[bytes]:
        raise NotImplementedError

    def _finish(self, stream: IO[bytes]) -> None:
        pass


def _open(path: str) -> Output:
    if not path:
        raise _unwritable(path, "no such file or directory")
    try:
        status = os.stat(path)
    except FileNotFoundError:
        if path.endswith(os.sep):  # the name of a folder, not of a file to make
            raise _unwritable(path, "no such directory") from None
        status = None
    except OSError as error:
        raise _failure(path, error) from None
    if status is None or stat.S_ISREG(status.st_mode):
        return _Replaced(path, status)
    if _writes_through(status):
        if not os.access(path, os.W_OK):
            raise _unwritable(path, "permission denied")
        return _WrittenThrough(path)
    raise _unwritable(path, f"it is {_KINDS.get(stat.S_IFMT(status.st_mode), 'not a regular file')}")


_KINDS = {stat.S_IFDIR: "a directory", stat.S_IFBLK: "a block device", stat.S_IFSOCK: "a socket"}


def _writes_through(status: os.stat_result) -> bool:
    return stat.S_ISCHR(status.st_mode) or stat.S_ISFIFO(status.st_mode)


class _WrittenThrough(Output):
    """A character device or a FIFO: opened when written, as the shell's
    redirection would (opening a FIFO waits for its reader)."""

    def __init__(self, path: str) -> None:
        super().__init__(path)
        self._file: IO[bytes] | None = None

    @property
    def written_through(self) -> bool:
        return True

    def _stream(self) -> IO[bytes]:
        if self._file is None:
            # Neither created nor truncated: should the name have become a
            # regular file meanwhile, it is refused rather than overwritten.
            descriptor = os.open(self.path, os.O_WRONLY | _platform.FILE_FLAGS)
            if not _writes_through(os.fstat(descriptor)):
                os.close(descriptor)
                raise _unwritable(self.path, "it is no longer a FIFO or a character device")
            self._file = os.fdopen(descriptor, "wb")
        return self._file

    def discard(self) -> None:
        if self._file is not None:
            file, self._file = self._file, None
            with contextlib.suppress(OSError):
                file.close()


class _Replaced(Output):
    """A regular file, or a new one, replaced whole by a rename."""

    def __init__(self, path: str, status: os.stat_result | None) -> None:
        super().__init__(path)
        self._status = status
        # Through symbolic links: the file they lead to is the one replaced,
        # in its own directory; a dangling link's target is created.
        self._target = os.path.realpath(path)
        self._directory = os.path.dirname(self._target)
        if not os.path.isdir(self._directory):
            raise _unwritable(path, f"no directory {self._directory!r}")
        self._file: IO[bytes] | None = None
        self._partial_name: str | None = None  # while the content has a name of its own
        self._guard = _TerminationCleanup()
        _remove_leftovers(self._directory)
        try:
            self._file = _unnamed_file(self._directory)
            if self._file is None:  # no unnamed files here: check that a named one can be made
                os.unlink(self._make_partial(keep=False))
        except OSError as error:
            raise _failure(path, error) from None

    @property
    def replaces(self) -> os.stat_result | None:
        return self._status

    @property
    def target(self) -> str | None:
        return self._target

    def _stream(self) -> IO[bytes]:
        if self._file is None:
            self._make_partial(keep=True)
        assert self._file is not None
        return self._file

    def _make_partial(self, keep: bool) -> str:
        """A new named partial file, locked while it is ours; with keep,
        also the output's stream, removed on SIGTERM and SIGHUP."""
        if keep:
            self._guard.start()
        while True:
            name = _partial_name(self._directory)
            try:
                descriptor = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | _platform.FILE_FLAGS, 0o600)
                break
            except FileExistsError:
                continue
        if not keep:
            os.close(descriptor)
            return name
        self._partial_name = name
        _platform.lock(descriptor)
        self._file = os.fdopen(descriptor, "wb")
        return name

    def _finish(self, stream: IO[bytes]) -> None:
        _platform.set_mode(stream.fileno(), _mode_for(self._target))
        os.fsync(stream.fileno())

    def commit(self) -> None:
        assert self._file is not None
        try:
            if self._partial_name is None:  # unnamed: name it, then rename it
                self._guard.start()
                self._partial_name = _link_unnamed(self._file, self._directory)
            if not _platform.locks_files():
                # Nothing marks it as ours while it is open: closed first,
                # as Windows renames no open file.
                file, self._file = self._file, None
                file.close()
            os.replace(self._partial_name, self._target)
        except OSError as error:
            raise _failure(self.path, error) from None
        self._partial_name = None
        self.discard()

    def discard(self) -> None:
        # Closed before it is removed: Windows removes no open file.
        if self._file is not None:
            file, self._file = self._file, None
            with contextlib.suppress(OSError):
                file.close()
        if self._partial_name is not None:
            with contextlib.suppress(OSError):
                os.unlink(self._partial_name)
            self._partial_name = None
        self._guard.stop()


def _unnamed_file(directory: str) -> IO[bytes] | None:
    """A new file without a name in directory, locked (marked as its
    writer's while it lives); None where one cannot be made."""
    descriptor = _platform.open_unnamed(directory)
    if descriptor is None:
        return None
    _platform.lock(descriptor)
    return os.fdopen(descriptor, "wb")


def _link_unnamed(file: IO[bytes], directory: str) -> str:
    """Gives the unnamed file a partial name in directory; returns it."""
    while True:
        name = _partial_name(directory)
        try:
            _platform.link_unnamed(file.fileno(), name)
            return name
        except FileExistsError:
            continue


def _partial_name(directory: str) -> str:
    return os.path.join(directory, f"{_PARTIAL_PREFIX}{os.urandom(6).hex()}{_PARTIAL_SUFFIX}")


def _remove_leftovers(directory: str) -> None:
    """Removes the partial files of killed runs from directory: those
    that nobody holds locked (where locks can tell)."""
    try:
        entries = list(os.scandir(directory))
    except OSError:
        return
    for entry in entries:
        if not _PARTIAL_NAME.fullmatch(entry.name):
            continue
        with contextlib.suppress(OSError):
            flags = os.O_RDONLY | _platform.NO_FOLLOW | _platform.NON_BLOCKING | _platform.FILE_FLAGS
            descriptor = os.open(entry.path, flags)
            try:
                if not stat.S_ISREG(os.fstat(descriptor).st_mode):
                    continue
                if not _platform.lock_if_free(descriptor):  # its writer lives, or nobody can tell
                    continue
                if os.path.samestat(os.fstat(descriptor), os.stat(entry.path, follow_symlinks=False)):
                    os.unlink(entry.path)
            finally:
                os.close(descriptor)


class _TerminationCleanup:
    """While any output has started one, SIGTERM and SIGHUP raise Terminated
    (where they would otherwise end the process at once), so that named
    partial files are removed first. A signal that is ignored or handled
    already stays so, and so does one that this system does not have or
    catch (see _platform.termination_signals)."""

    _started = 0  # by how many outputs
    _previous: ClassVar[dict[int, Any]] = {}

    def __init__(self) -> None:
        self._holding = False

    def start(self) -> None:
        if self._holding or threading.current_thread() is not threading.main_thread():
            return
        self._holding = True
        cleanup = _TerminationCleanup
        if cleanup._started == 0:
            for number in _platform.termination_signals():
                if signal.getsignal(number) == signal.SIG_DFL:
                    cleanup._previous[number] = signal.signal(number, _raise_terminated)
        cleanup._started += 1

    def stop(self) -> None:
        if not self._holding:
            return
        self._holding = False
        cleanup = _TerminationCleanup
        cleanup._started -= 1
        if cleanup._started == 0:
            for number, handler in cleanup._previous.items():
                signal.signal(number, handler)
            cleanup._previous.clear()


def _raise_terminated(number: int, frame: FrameType | None) -> None:
    for other in _platform.termination_signals():  # a second signal must not cut the cleanup short
        signal.signal(other, signal.SIG_IGN)
    raise Terminated(number)


def end_by_signal(number: int) -> None:
    """Ends the process by the signal, as it would have ended without the cleanup."""
    signal.signal(number, signal.SIG_DFL)
    os.kill(os.getpid(), number)


def _mode_for(path: str) -> int:
    """An existing file keeps its permissions; a new one gets the usual ones."""
    try:
        return os.stat(path).st_mode & 0o7777
    except OSError:
        umask = os.umask(0)
        os.umask(umask)
        return 0o666 & ~umask
