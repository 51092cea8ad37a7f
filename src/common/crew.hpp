#pragma once

// Crew: the threads that share the work of one call. Member 0 is the calling
// thread; the constructor starts the others and the destructor ends and joins
// them, so no thread outlives the call (no pool is kept between calls).
//
// The members run one task at a time, each with its member number; within a
// task they may wait for one another at the crew's barrier (sync), all of
// them the same number of times. The rules for tasks:
// - On the workers a task never allocates and never throws: whatever it
//   needs is made by the calling thread before run(). (A thread's first
//   exception allocates its exception state, and where memory is short that
//   ends the process.)
// - Only member 0 may throw, for instance from a checkpoint. The crew then
//   stops: stopping() turns true and every sync returns false, so the other
//   members return from the task; they are joined, and the exception
//   propagates from run(). The crew then has member 0 alone.

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "barrier.hpp"
#include "schedule_jitter.hpp"

namespace zyrt {

class Crew {
public:
    // Up to `wanted` members; fewer when the system refuses more threads.
    explicit Crew(unsigned wanted) : barrier_(1) {
        const unsigned seed = next_seed();
        jitters_.reserve(wanted < 1 ? 1 : wanted);
        for (unsigned member = 0; member < (wanted < 1 ? 1 : wanted); ++member)
            jitters_.emplace_back(std::uint64_t{seed} * 1024 + member);
        if (wanted <= 1) return;
        workers_.reserve(wanted - 1);
        // The workers wait here until the count of members is settled.
        const std::lock_guard<std::mutex> settling(starting_);
        for (unsigned member = 1; member < wanted; ++member) {
            try {
                workers_.emplace_back(&Crew::work, this, member);
            } catch (const std::exception&) {
                break;  // no more threads to be had: the work is shared by fewer
            }
        }
        barrier_.set_count(size());
    }

    ~Crew() { stop(); }

    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    unsigned size() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // task(member) on every member at once; returns when all have returned.
    template <typename Task>
    void run(Task& task) {
        if (workers_.empty()) {
            task(0u);
            return;
        }
        task_ = &task;
        invoke_ = [](void* erased, unsigned member) { (*static_cast<Task*>(erased))(member); };
        barrier_.arrive_and_wait(jitters_[0]);  // the members start
        try {
            task(0u);
        } catch (...) {
            stop();
            throw;
        }
        barrier_.arrive_and_wait(jitters_[0]);  // and all have returned
    }

    // Within a task, on every member: waits for the others. False when the
    // crew is stopping, and the task should return.
    bool sync(unsigned member) { return barrier_.arrive_and_wait(jitters_[member]); }

    bool stopping() const { return barrier_.cancelled(); }

    // Random pauses for this member in the test builds that want them.
    ScheduleJitter& jitter(unsigned member) { return jitters_[member]; }

private:
    static unsigned next_seed() {
        static std::atomic<unsigned> crews{0};
        return crews.fetch_add(1, std::memory_order_relaxed);
    }

    void work(unsigned member) noexcept {
        {
            const std::lock_guard<std::mutex> settled(starting_);
        }
        while (barrier_.arrive_and_wait(jitters_[member])) {
            invoke_(task_, member);
            if (!barrier_.arrive_and_wait(jitters_[member])) return;
        }
    }

    void stop() noexcept {
        barrier_.cancel();
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
    }

    std::mutex starting_;
    Barrier barrier_;
    std::vector<ScheduleJitter> jitters_;
    std::vector<std::thread> workers_;
    void* task_ = nullptr;
    void (*invoke_)(void*, unsigned) = nullptr;
};

}  // namespace zyrt
