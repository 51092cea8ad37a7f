#pragma once

// ScheduleJitter: random pauses in shared work, compiled in only where
// ZYRT_SCHEDULE_JITTER is defined (the sanitized test builds). A schedule
// that let one thread read what another is still writing would then give
// other results now and then, so the tests that compare every thread count
// with one thread see it fail, and the thread sanitizer sees more orders of
// the same accesses. Elsewhere every call is empty and costs nothing.
//
// Each thread keeps its own jitter (no shared state, nothing allocated).

#include <cstdint>

#ifdef ZYRT_SCHEDULE_JITTER
#include <chrono>
#include <thread>
#endif

namespace zyrt {

class ScheduleJitter {
public:
    explicit ScheduleJitter(std::uint64_t seed) { state_ = seed * 0x9E3779B97F4A7C15u + 1; }

    // Now and then: a yield, a short spin or a sleep of some microseconds.
    void maybe_pause() {
#ifdef ZYRT_SCHEDULE_JITTER
        const std::uint64_t draw = next();
        switch (draw % 64) {
            case 0: std::this_thread::sleep_for(std::chrono::microseconds(1 + (draw >> 8) % 200)); break;
            case 1:
            case 2: std::this_thread::yield(); break;
            case 3:
            case 4:
            case 5:
                for (std::uint64_t spin = (draw >> 8) % 4096; spin > 0; --spin) spin_sink_ = spin_sink_ + spin;
                break;
            default: break;
        }
#endif
    }

private:
#ifdef ZYRT_SCHEDULE_JITTER
    std::uint64_t next() {  // xorshift64*
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Du;
    }
    volatile std::uint64_t spin_sink_ = 0;
#endif
    std::uint64_t state_;
};

}  // namespace zyrt
