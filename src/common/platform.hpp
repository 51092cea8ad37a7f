#pragma once

// What the native code asks of the operating system beyond the C++ standard
// library, in one place, each with a fallback where a system lacks it:
//
// - the page size (sysconf; GetSystemInfo on Windows);
// - the soft limits on address space and data (getrlimit; none on Windows);
// - physical memory (the machine's, for when /proc is not there to read,
//   or its reading is forced off: "procfs" in ZYRT_PORTABLE_FALLBACKS);
// - writing to a file descriptor, and waiting for a full non-blocking one
//   (write and poll; _write on Windows, whose descriptors always block);
// - answering a bus error, the signal a read of a mapped file's page past
//   its new end raises, and putting zero pages there (sigaction and mmap).
//   Windows refuses to shrink a mapped file, so there is nothing to answer:
//   handle_bus_errors() does nothing and says so.
//
// ZYRT_PORTABLE_FALLBACKS (a comma-separated list of facilities, or "all",
// read once; the package's Python side checks its names) forces the
// fallbacks that can run on Linux too, so that the tests can try them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zyrt::platform {

// Whether ZYRT_PORTABLE_FALLBACKS names the facility (or "all").
bool fallback_forced(std::string_view facility);

std::uint64_t page_size();

enum class MemoryLimit { address_space, data };

// The soft limit, when one is set.
std::optional<std::uint64_t> soft_limit(MemoryLimit limit);

// The machine's physical memory in bytes; nullopt where it cannot be told.
std::optional<std::uint64_t> physical_memory();

// Writes up to size bytes; returns how many, or -1 with errno set.
long write_some(int descriptor, const char* bytes, std::size_t size);

// Waits until a non-blocking descriptor that was full can take more.
void wait_writable(int descriptor);

// Asks answer(address) about each bus error from now on: true when it has
// made the address readable (the read is then made again); false passes the
// error on to the handler there was before, or ends the process as it would
// have. answer runs in a signal handler. Installs the handler only once,
// and again should another have been put over it; throws
// std::runtime_error when it cannot be installed. Does nothing on Windows,
// where no read of a mapped file can fail so.
void handle_bus_errors(bool (*answer)(std::uintptr_t address));

// Puts zero pages over [first, last), both at page boundaries, in place of
// what was mapped there; may be called from a signal handler. False when
// it cannot.
bool map_zero_pages(std::uintptr_t first, std::uintptr_t last);

}  // namespace zyrt::platform
