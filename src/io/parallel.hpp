#pragma once

// Running a few tasks at once on threads of their own, created for the call
// and joined before it returns (no pool to outlive it: a forked child starts
// with no threads, whatever its parent ran).

#include <cstddef>
#include <exception>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "text_scan.hpp"

namespace zyrt::io {

// Runs task(0) .. task(count - 1), each on its own thread (task 0 on the
// calling one), and returns when all have ended. A task that cannot get a
// thread runs on the calling one instead. The exception of the lowest-numbered
// task that threw, if any, is rethrown.
template <typename Task>
void run_in_parallel(std::size_t count, Task&& task) {
    std::vector<std::exception_ptr> failures(count);
    auto run = [&](std::size_t i) {
        // The thread's exception state is made now, before any large
        // allocation, so that running out of memory later ends in bad_alloc
        // rather than in an abort for want of thread-local storage.
        (void)std::uncaught_exceptions();
        try {
            task(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::vector<std::size_t> left_over;
    threads.reserve(count);
    for (std::size_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back(run, i);
        } catch (const std::system_error&) {
            left_over.push_back(i);
        }
    }
    run(0);
    for (const std::size_t i : left_over) run(i);
    for (auto& thread : threads) thread.join();
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

// Offsets that cut data[begin, end) into `parts` consecutive blocks, each
// ending just after a line end (a CR LF is never cut) or at end. Blocks may be
// empty. The result has parts + 1 entries, from begin to end.
inline std::vector<std::size_t> line_aligned_cuts(std::string_view data, std::size_t begin, std::size_t end,
                                                  std::size_t parts) {
    std::vector<std::size_t> cuts{begin};
    const char* const base = data.data();
    for (std::size_t k = 1; k < parts; ++k) {
        std::size_t nominal = begin + (end - begin) / parts * k;
        if (nominal < cuts.back()) nominal = cuts.back();
        const char* line_end = base + nominal;
        while (line_end != base + end && !is_line_end(*line_end)) ++line_end;
        cuts.push_back(static_cast<std::size_t>(after_line_end(line_end, base + end) - base));
    }
    cuts.push_back(end);
    return cuts;
}

}  // namespace zyrt::io
