#pragma once

// Barrier: the threads of a crew wait here for one another between the steps
// of shared work (C++17 has no barrier of its own).
//
// - Every write a thread makes before it arrives is visible to every thread
//   once the barrier opens (the arrivals are acquire-release, the opening a
//   release that the waiters acquire).
// - A waiter spins briefly (most steps end within microseconds of one
//   another), yields for up to a millisecond, then sleeps on a condition
//   variable, so that a thread that waits long, while the calling thread
//   works alone, leaves its core to others. A thread woken from sleep comes
//   back tens of microseconds late, which a sweep of hundreds of short
//   levels would pay at each one; a yielding thread sees the opening at once
//   on a quiet machine and, unlike a spinning one, hands its core to whoever
//   needs it on a loaded one (often the very thread the others wait for).
// - cancel() opens the barrier for good: every wait, under way or later,
//   returns false at once. Nothing waits for the arrivals any more.
// - Waiting never allocates and never throws.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "schedule_jitter.hpp"

namespace zyrt {

class Barrier {
public:
    explicit Barrier(unsigned count) : count_(count) {}
    Barrier(const Barrier&) = delete;
    Barrier& operator=(const Barrier&) = delete;

    // Only while nobody waits.
    void set_count(unsigned count) { count_ = count; }

    // Returns once all count threads have arrived (true), or once the
    // barrier is cancelled (false).
    bool arrive_and_wait(ScheduleJitter& jitter) noexcept {
        jitter.maybe_pause();
        if (cancelled()) return false;
        const unsigned phase = phase_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == count_) {
            // Reset before opening: a thread that passes arrives again only
            // after it has seen the new phase.
            arrived_.store(0, std::memory_order_relaxed);
            open();
        } else {
            wait_while_in(phase);
        }
        return !cancelled();
    }

    void cancel() noexcept {
        cancelled_.store(true, std::memory_order_seq_cst);
        open();
    }

    bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }

private:
    // Spinning ends after this long (the clock is read every so many
    // spins), yielding after kYieldTime more (the clock read every so many
    // yields).
    static constexpr std::chrono::microseconds kSpinTime{20};
    static constexpr int kSpinsPerClockRead = 32;
    static constexpr std::chrono::microseconds kYieldTime{1000};
    static constexpr int kYieldsPerClockRead = 8;

    static void relax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    bool passed(unsigned phase) const {
        return phase_.load(std::memory_order_seq_cst) != phase || cancelled_.load(std::memory_order_seq_cst);
    }

    void open() noexcept {
        phase_.fetch_add(1, std::memory_order_seq_cst);
        // A sleeper counts itself before it checks the phase (both seq_cst),
        // so either it sees the new phase or it is counted here.
        if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        woken_.notify_all();
    }

    // Whether the barrier passes phase within `time`, checked between
    // pauses, the clock read every checks_per_clock_read of them.
    template <typename Pause>
    bool passes_within(unsigned phase, std::chrono::microseconds time, int checks_per_clock_read,
                       Pause pause) const noexcept {
        const auto until = std::chrono::steady_clock::now() + time;
        do {
            for (int i = 0; i < checks_per_clock_read; ++i) {
                if (passed(phase)) return true;
                pause();
            }
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }

    void wait_while_in(unsigned phase) noexcept {
        if (passes_within(phase, kSpinTime, kSpinsPerClockRead, relax)) return;
        if (passes_within(phase, kYieldTime, kYieldsPerClockRead, [] { std::this_thread::yield(); })) return;
        std::unique_lock<std::mutex> lock(mutex_);
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        woken_.wait(lock, [&] { return passed(phase); });
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }

    unsigned count_;
    std::atomic<unsigned> arrived_{0};
    std::atomic<unsigned> phase_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<unsigned> sleepers_{0};
    std::mutex mutex_;
    std::condition_variable woken_;
};

}  // namespace zyrt
