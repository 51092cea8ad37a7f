"""What zyrt asks of the operating system beyond plain files, each with a
portable fallback.

On Linux, results go to files without a name (O_TMPFILE), named through
/proc once complete (linkat); partial files are locked by their writer
(flock); SIGTERM and SIGHUP are caught to remove a named partial file; input
files are mapped into memory; a non-blocking pipe is read with readv and
waited on with poll; the default number of threads is the count of cores
the process may run on (its CPU affinity); and /proc tells the memory the
process has held. Where a facility is missing (macOS, Windows) or
ZYRT_PORTABLE_FALLBACKS names it, its fallback is used instead, with the
same results:

- ``tmpfile``: a named partial file in the target's folder, replaced over
  the target (os.replace) once complete;
- ``flock``: no locks, so that the partial files of killed runs are left in
  place rather than taken for a running writer's;
- ``signals``: no handlers, so that SIGTERM and SIGHUP end the process as
  they would (a named partial file of that run is then left behind);
- ``mmap``: the file is read into memory (and needs no guard against its
  truncation while mapped);
- ``affinity``: every core of the machine (os.cpu_count());
- ``pipes``: a pipe is read with os.read (not readv), waiting on select()
  (not poll()) while it is empty;
- ``procfs``: without /proc, the peak memory held comes from getrusage, and
  the native code tells the memory a process can have from physical memory
  and the resource limits alone (platform.hpp).

ZYRT_PORTABLE_FALLBACKS is a comma-separated list of these names, or "all";
it is read once, when the package is imported, and is meant for tests.
"""

from __future__ import annotations

import contextlib
import errno
import mmap
import os
import signal
import sys
from typing import Any

FACILITIES = ("tmpfile", "flock", "signals", "mmap", "affinity", "pipes", "procfs")


def _forced_fallbacks(setting: str) -> frozenset[str]:
    names = {name.strip() for name in setting.split(",")} - {""}
    if "all" in names:
        return frozenset(FACILITIES)
    unknown = names - set(FACILITIES)
    if unknown:
        known = ", ".join(FACILITIES)
        raise ValueError(f"ZYRT_PORTABLE_FALLBACKS names {', '.join(sorted(unknown))}; it takes {known} or all")
    return frozenset(names)


FORCED = _forced_fallbacks(os.environ.get("ZYRT_PORTABLE_FALLBACKS", ""))

try:
    import fcntl
except ImportError:  # Windows
    _HAS_FLOCK = False
else:
    _HAS_FLOCK = True

# Opened as bytes (Windows would translate line ends otherwise), and not
# inherited by child processes.
FILE_FLAGS = getattr(os, "O_BINARY", 0) | getattr(os, "O_CLOEXEC", 0)
NO_FOLLOW = getattr(os, "O_NOFOLLOW", 0)
NON_BLOCKING = getattr(os, "O_NONBLOCK", 0)

# What open(O_TMPFILE) fails with where the file system or kernel lacks it.
_NO_TMPFILE = {errno.EOPNOTSUPP, errno.EISDIR, errno.EINVAL}


def usable_cores() -> int:
    """The cores this process may run on: its CPU affinity, where known;
    else every core of the machine."""
    if "affinity" not in FORCED and hasattr(os, "sched_getaffinity"):
        try:
            return len(os.sched_getaffinity(0))
        except OSError:
            pass
    return os.cpu_count() or 1


def map_for_reading(descriptor: int) -> mmap.mmap | None:
    """The whole file mapped read-only; None where files cannot be mapped
    (it is to be read instead)."""
    if "mmap" in FORCED:
        return None
    try:
        return mmap.mmap(descriptor, 0, access=mmap.ACCESS_READ)
    except (OSError, ValueError):
        return None


def address_space_is_short(size: int) -> bool:
    """Whether size bytes of address space cannot be had now (a private
    mapping of that size, never touched, fails for want of memory)."""
    try:
        if sys.platform == "win32":
            probe = mmap.mmap(-1, size)
        else:
            probe = mmap.mmap(-1, size, flags=mmap.MAP_PRIVATE)
    except OSError as error:
        return error.errno == errno.ENOMEM
    probe.close()
    return False


def open_unnamed(directory: str) -> int | None:
    """A descriptor of a new file without a name in directory, open for
    writing; None where none can be made, or named later (through /proc)."""
    unnamed = getattr(os, "O_TMPFILE", None)
    if unnamed is None or "tmpfile" in FORCED:
        return None
    try:
        descriptor = os.open(directory, unnamed | os.O_WRONLY | FILE_FLAGS, 0o600)
    except OSError as error:
        if error.errno in _NO_TMPFILE:
            return None
        raise
    if not os.path.exists(f"/proc/self/fd/{descriptor}"):
        os.close(descriptor)
        return None
    return descriptor


def link_unnamed(descriptor: int, name: str) -> None:
    """Gives a file of open_unnamed() the name; FileExistsError when taken."""
    # linkat() through /proc with AT_SYMLINK_FOLLOW, which os.link() asks
    # for only when given a directory descriptor.
    descriptors = os.open("/proc/self/fd", os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        os.link(str(descriptor), name, src_dir_fd=descriptors, follow_symlinks=True)
    finally:
        os.close(descriptors)


def locks_files() -> bool:
    """Whether lock() and lock_if_free() lock files (with flock)."""
    return _HAS_FLOCK and "flock" not in FORCED


def lock(descriptor: int) -> None:
    """Holds the file locked while the descriptor lives, where files can be
    locked (and the file system allows it)."""
    if locks_files():
        with contextlib.suppress(OSError):
            fcntl.flock(descriptor, fcntl.LOCK_EX)


def lock_if_free(descriptor: int) -> bool:
    """Whether the file could be locked now: False while another holds it,
    and wherever locks cannot tell."""
    if not locks_files():
        return False
    try:
        fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        return False
    return True


def termination_signals() -> tuple[signal.Signals, ...]:
    """The signals that end a process by request, for which it may clean up
    first: SIGTERM and SIGHUP; none where they are not caught."""
    if "signals" in FORCED or not hasattr(signal, "SIGHUP"):
        return ()
    return (signal.SIGTERM, signal.SIGHUP)


def peak_resident_bytes() -> int | None:
    """The most memory this process has held; None where the system cannot
    tell (Windows). getrusage's figure also counts what the parent held when
    it started this process, so the kernel's own high-water mark of this
    program is read where there is one (/proc)."""
    if "procfs" not in FORCED:
        with contextlib.suppress(OSError, ValueError), open("/proc/self/status", "rb") as status:
            for line in status:
                if line.startswith(b"VmHWM:"):
                    return int(line.split()[1]) * 1024  # in kB
    if sys.platform == "win32":
        return None
    import resource  # not on Windows

    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    return peak if sys.platform == "darwin" else peak * 1024  # in bytes on macOS, in KiB elsewhere


def set_mode(descriptor: int, mode: int) -> None:
    """Gives the open file the permission bits, where it has them (Windows
    has fchmod from Python 3.13 on, for its read-only flag alone)."""
    if hasattr(os, "fchmod"):
        os.fchmod(descriptor, mode)


def read_into(descriptor: int, buffer: Any) -> int:
    """Reads what the descriptor has into buffer (a writable buffer);
    returns the count of bytes, 0 at the end. BlockingIOError when a
    non-blocking descriptor has nothing yet."""
    if "pipes" not in FORCED and hasattr(os, "readv"):
        return os.readv(descriptor, [buffer])
    data = os.read(descriptor, len(memoryview(buffer)))
    memoryview(buffer).cast("B")[: len(data)] = data
    return len(data)


def wait_readable(descriptor: int) -> None:
    """Waits until the descriptor has bytes to read, or its end."""
    import select  # only here: the command imports this module before it knows what it can load

    if "pipes" not in FORCED and hasattr(select, "poll"):
        poll = select.poll()
        poll.register(descriptor, select.POLLIN)
        poll.poll()
    else:
        select.select([descriptor], [], [])
