/*
 * Implements the facilities that platform.hpp declares: Win32 calls or empty stubs on Windows, and
 * sysconf, getrlimit, write, poll, sigaction and mmap elsewhere. fallback_forced reads the
 * environment once into a comma-bracketed string and looks names up in it. The bus-error path has
 * two parts that share module state: handle_bus_errors publishes the answer function through an
 * atomic and installs on_bus_error, saving the handler it displaces. on_bus_error asks the answer
 * first and otherwise defers to that saved handler or restores the default action.
 */
#include "platform.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace zyrt::platform {

bool fallback_forced(std::string_view facility) {
    // Built once, on the first call. For example, "mmap, procfs" becomes ",mmap,procfs,", and an
    // unset variable becomes ",,". Bracketing every name in commas means a lookup of ",fs," cannot
    // match inside ",procfs,".
    static const std::string forced = [] {
#if defined(_MSC_VER)
#pragma warning(suppress : 4996)  // getenv: read once, and nothing here sets it
#endif
        const char* setting = std::getenv("ZYRT_PORTABLE_FALLBACKS");
        std::string names = setting ? setting : "";
        names.erase(std::remove(names.begin(), names.end(), ' '), names.end());  // "mmap, procfs" as Python reads it
        return "," + names + ",";
    }();
    const auto named = [](std::string_view name) {
        return forced.find("," + std::string(name) + ",") != std::string::npos;
    };
    return named("all") || named(facility);
}

#if defined(_WIN32)

std::uint64_t page_size() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

std::optional<std::uint64_t> soft_limit(MemoryLimit) { return std::nullopt; }

std::optional<std::uint64_t> physical_memory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
    return status.ullTotalPhys;
}

long write_some(int descriptor, const char* bytes, std::size_t size) {
    // The cap keeps the count within unsigned int. A larger request returns a partial count, as
    // write does.
    constexpr std::size_t kMostAtOnce = 1u << 30;  // _write takes an unsigned int
    return _write(descriptor, bytes, static_cast<unsigned int>(size < kMostAtOnce ? size : kMostAtOnce));
}

void wait_writable(int) {}

void handle_bus_errors(bool (*)(std::uintptr_t)) {}

bool map_zero_pages(std::uintptr_t, std::uintptr_t) { return false; }

#else

std::uint64_t page_size() { return static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)); }

std::optional<std::uint64_t> soft_limit(MemoryLimit which) {
    rlimit limit{};
    // Both a failed getrlimit and RLIM_INFINITY give nullopt, so "no limit" and "unknown" read the
    // same to the caller.
    if (getrlimit(which == MemoryLimit::address_space ? RLIMIT_AS : RLIMIT_DATA, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::optional<std::uint64_t> physical_memory() {
#if defined(_SC_PHYS_PAGES)
    const long pages = sysconf(_SC_PHYS_PAGES);
    // For example, 4,194,304 pages of 4096 bytes give 17,179,869,184 bytes (16 GiB).
    if (pages > 0) return static_cast<std::uint64_t>(pages) * page_size();
#endif
    return std::nullopt;
}

long write_some(int descriptor, const char* bytes, std::size_t size) {
    return static_cast<long>(::write(descriptor, bytes, size));
}

void wait_writable(int descriptor) {
    // A timeout of -1 makes poll wait without a time limit.
    pollfd ready{descriptor, POLLOUT, 0};
    ::poll(&ready, 1, -1);
}

namespace {

// Atomic so that the handler can read it without the mutex, which a signal handler must not take.
// The release store in handle_bus_errors pairs with the acquire load here.
std::atomic<bool (*)(std::uintptr_t)> bus_error_answer{nullptr};
// Written under installing before the handler is put in place, and read only by the handler.
struct sigaction previous_action{};
std::mutex installing;

void on_bus_error(int signal, siginfo_t* info, void* context) {
    const auto answer = bus_error_answer.load(std::memory_order_acquire);
    // A true answer returns from the handler, which retries the faulting read on the now-mapped
    // page.
    if (answer != nullptr && answer(reinterpret_cast<std::uintptr_t>(info->si_addr))) return;
    // Not answered: as before this handler, and by default the end of the
    // process (the read is made again once this returns, and faults again).
    if ((previous_action.sa_flags & SA_SIGINFO) != 0 && previous_action.sa_sigaction != nullptr) {
        previous_action.sa_sigaction(signal, info, context);
    } else if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN &&
               (previous_action.sa_flags & SA_SIGINFO) == 0) {
        previous_action.sa_handler(signal);
    } else {
        // Reached when the previous action was SIG_DFL or SIG_IGN; both lead to the default action
        // being installed.
        struct sigaction fallback{};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGBUS, &fallback, nullptr);
    }
}

}  // namespace

void handle_bus_errors(bool (*answer)(std::uintptr_t)) {
    const std::lock_guard<std::mutex> lock(installing);
    bus_error_answer.store(answer, std::memory_order_release);
    struct sigaction current{};
    sigaction(SIGBUS, nullptr, &current);
    // When on_bus_error is already installed, only the answer changes. Saving on_bus_error as
    // previous_action would make an unanswered fault call the handler itself.
    if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == &on_bus_error) return;
    struct sigaction action{};
    action.sa_sigaction = &on_bus_error;
    // SA_NODEFER leaves SIGBUS unblocked while the handler runs. SA_ONSTACK uses an alternate
    // signal stack when the thread has one.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    // Saved before sigaction installs the handler, so the first fault already finds it.
    previous_action = current;
    if (sigaction(SIGBUS, &action, nullptr) != 0) throw std::runtime_error("cannot handle SIGBUS");
}

bool map_zero_pages(std::uintptr_t first, std::uintptr_t last) {
    // MAP_FIXED replaces whatever was mapped in the range. Anonymous private pages read as zeros,
    // and are mapped read-only.
    return mmap(reinterpret_cast<void*>(first), last - first, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                0) != MAP_FAILED;
}

#endif

}  // namespace zyrt::platform
