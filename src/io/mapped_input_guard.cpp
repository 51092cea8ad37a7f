#include "mapped_input_guard.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace zyrt::io {

namespace {

// Invariant: a slot's range is set (end before begin) only while its guard
// lives; begin == 0 marks it free for the handler.
struct Slot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> taken{false};
    std::atomic<bool> changed{false};
};

constexpr std::size_t kSlots = 64;
Slot slots[kSlots];
std::uintptr_t page_size = 0;
struct sigaction previous_action{};
std::mutex installing;

void on_bus_error(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : slots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= end) continue;
        const std::uintptr_t first = address & ~(page_size - 1);
        const std::uintptr_t last = (end + page_size - 1) & ~(page_size - 1);
        // Zero pages in place of the file's, from the one read to the range's end.
        if (mmap(reinterpret_cast<void*>(first), last - first, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) == MAP_FAILED)
            break;
        slot.changed.store(true, std::memory_order_release);
        return;
    }
    // Not ours: as before this handler, and by default the end of the
    // process (the read is made again once this returns, and faults again).
    if ((previous_action.sa_flags & SA_SIGINFO) != 0 && previous_action.sa_sigaction != nullptr) {
        previous_action.sa_sigaction(signal, info, context);
    } else if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN &&
               (previous_action.sa_flags & SA_SIGINFO) == 0) {
        previous_action.sa_handler(signal);
    } else {
        struct sigaction fallback{};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGBUS, &fallback, nullptr);
    }
}

// Installs the handler unless it is in place, keeping the one it replaces.
void install_handler() {
    const std::lock_guard<std::mutex> lock(installing);
    struct sigaction current{};
    sigaction(SIGBUS, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == &on_bus_error) return;
    page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action{};
    action.sa_sigaction = &on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    previous_action = current;
    if (sigaction(SIGBUS, &action, nullptr) != 0) throw std::runtime_error("cannot handle SIGBUS");
}

}  // namespace

MappedInputGuard::MappedInputGuard(const void* begin, std::size_t size) : slot_(kSlots) {
    install_handler();
    for (std::size_t i = 0; i < kSlots; ++i) {
        bool free = false;
        if (slots[i].taken.compare_exchange_strong(free, true)) {
            slot_ = i;
            break;
        }
    }
    if (slot_ == kSlots) throw std::runtime_error("too many mapped inputs read at once");
    Slot& slot = slots[slot_];
    slot.changed.store(false, std::memory_order_relaxed);
    slot.end.store(reinterpret_cast<std::uintptr_t>(begin) + size, std::memory_order_release);
    slot.begin.store(reinterpret_cast<std::uintptr_t>(begin), std::memory_order_release);
}

MappedInputGuard::~MappedInputGuard() {
    Slot& slot = slots[slot_];
    slot.begin.store(0, std::memory_order_release);
    slot.end.store(0, std::memory_order_release);
    slot.taken.store(false, std::memory_order_release);
}

bool MappedInputGuard::changed() const { return slots[slot_].changed.load(std::memory_order_acquire); }

}  // namespace zyrt::io
