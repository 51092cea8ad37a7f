#include "mapped_input_guard.hpp"

#include <atomic>
#include <cstdint>
#include <stdexcept>

#include "platform.hpp"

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
std::atomic<std::uintptr_t> page_size{0};

// Zero pages in place of the file's, from the one read to its range's end,
// for an address in a guarded range; runs in the signal handler.
bool answer_bus_error(std::uintptr_t address) {
    const std::uintptr_t page = page_size.load(std::memory_order_acquire);
    for (Slot& slot : slots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= end) continue;
        const std::uintptr_t first = address & ~(page - 1);
        const std::uintptr_t last = (end + page - 1) & ~(page - 1);
        if (!platform::map_zero_pages(first, last)) return false;
        slot.changed.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

}  // namespace

MappedInputGuard::MappedInputGuard(const void* begin, std::size_t size) : slot_(kSlots) {
    page_size.store(static_cast<std::uintptr_t>(platform::page_size()), std::memory_order_release);
    platform::handle_bus_errors(&answer_bus_error);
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
