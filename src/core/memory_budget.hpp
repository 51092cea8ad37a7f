#pragma once

// Whether the memory a piece of work needs can be had, asked before the work
// allocates it. Without this, the arrays of a model too large for the machine
// are each granted (the kernel promises more memory than it has) and then
// filled, and the kernel ends the process, or another one, for want of
// memory. Asked first, the work is refused with NotEnoughMemory, a bad_alloc
// that says what was needed and what the process can have.
//
// What a process can have is the least of: physical memory and swap, the
// memory cgroup's limit (with its swap), the address-space limit (RLIMIT_AS)
// and the data limit (RLIMIT_DATA), each less what the process holds already.
// Needs are counted from below, so that nothing that fits is refused.

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace zyrt {

class NotEnoughMemory : public std::bad_alloc {
public:
    explicit NotEnoughMemory(std::string message) : message_(std::make_shared<const std::string>(std::move(message))) {}
    const char* what() const noexcept override { return message_->c_str(); }

private:
    std::shared_ptr<const std::string> message_;  // shared, so that copying the exception cannot throw
};

// The limits on a process's memory and what it holds, in bytes.
struct MemoryLimits {
    std::uint64_t physical_and_swap = 0;
    std::optional<std::uint64_t> cgroup;
    std::optional<std::uint64_t> address_space;
    std::optional<std::uint64_t> data;
    std::uint64_t resident = 0;            // anonymous memory resident now (the file pages it maps can be dropped)
    std::uint64_t address_space_used = 0;  // mapped now
    std::uint64_t data_used = 0;           // writable private memory mapped now
};

// The memory a process can still have, and the limit that bounds it.
struct MemoryRoom {
    std::uint64_t bytes = 0;
    const char* bound = "";  // "physical memory and swap", "the memory cgroup's limit", ...
};

// Read from the system now (from /proc, on Linux).
MemoryLimits current_memory_limits();

// What can be read without /proc, as on systems that have none: physical
// memory (swap unknown), no cgroup, the resource limits, and nothing known
// held (so that only what surely does not fit is refused).
// ZYRT_PORTABLE_FALLBACKS=procfs makes current_memory_limits() this.
MemoryLimits memory_limits_without_proc();

// The limit, in memory and swap, that the cgroup in this folder sets, if any:
// memory.max and memory.swap.max (version 2, version_2 set), or
// memory.limit_in_bytes and memory.memsw.limit_in_bytes (version 1). swap is
// the machine's.
std::optional<std::uint64_t> cgroup_limit_in(const std::string& folder, bool version_2, std::uint64_t swap);
MemoryRoom room_within(const MemoryLimits& limits);

// The bytes of the graph model of this many nodes and edges: its offsets,
// two list entries and two similarities an edge, and a strength a node.
std::uint64_t model_bytes_needed(std::uint64_t nodes, std::uint64_t edges);

// Throws NotEnoughMemory, saying "what needs at least X, but ...", when
// `bytes` are more than the process can have. Needs below 4 MiB are let
// through unasked: reading the limits (some 50 microseconds) would cost more
// than such work gains from it, and they cannot exhaust a machine.
void check_memory_for(const std::string& what, std::uint64_t bytes);
void check_memory_for_model(std::uint64_t nodes, std::uint64_t edges);

// "32.0 GiB", "512.0 MiB", "800 bytes".
std::string memory_figure(std::uint64_t bytes);

}  // namespace zyrt
