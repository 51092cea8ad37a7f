#pragma once

// Crew: the threads that share the work of one call. Member 0 is the calling
// thread; the constructor starts the others and the destructor ends and joins
// them, so no thread outlives the call (no pool is kept between calls).
//
// The members run one task at a time, each with its member number; within a
// task they may wait for one another at the crew's barrier (sync), all of
// them the same number of times. The rules for tasks:
// - On the workers no exception leaves a task: a task that syncs never
//   throws there (whatever it needs is made by the calling thread before
//   run()); one that may throw catches on the worker, as run_tasks does.
//   Each worker prepares its exception state as it starts, so that a
//   failure to allocate there is a bad_alloc like any other rather than the
//   end of the process.
// - Only member 0 may throw out of a task, for instance from a checkpoint.
//   The crew then stops: stopping() turns true and every sync returns false,
//   so the other members return from the task; they are joined, and the
//   exception propagates from run(). The crew then has member 0 alone.
//
// run_tasks runs independent tasks, each of which may allocate and throw,
// on a crew of their own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "barrier.hpp"
#include "exception_state.hpp"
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
        prepare_exception_state();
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

// Runs task(0) .. task(count - 1), which are independent of one another, on
// a crew of up to count members (member m runs tasks m, m + size(), ...: all
// of them on the calling thread when no other can be had), and returns when
// all have ended. A task may allocate and throw: once all have ended, the
// exception of the lowest-numbered task that threw, if any, is rethrown.
template <typename Task>
void run_tasks(std::size_t count, Task&& task) {
    std::vector<std::exception_ptr> failures(count);
    Crew crew(static_cast<unsigned>(count));
    auto member_tasks = [&](unsigned member) {
        for (std::size_t i = member; i < count; i += crew.size()) {
            try {
                task(i);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    crew.run(member_tasks);
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace zyrt
