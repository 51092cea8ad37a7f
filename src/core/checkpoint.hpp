#pragma once

// CheckpointPacer: calls the caller's checkpoint once per so many units of
// work (about a million list entries read or written, a few milliseconds),
// and whenever a phase ends. Without a checkpoint it only counts.

#include <cstddef>

#include "zyrt_core.hpp"

namespace zyrt {

class CheckpointPacer {
public:
    static constexpr std::size_t kUnitsBetweenCalls = std::size_t{1} << 20;

    explicit CheckpointPacer(const Checkpoint& checkpoint) : checkpoint_(checkpoint) {}

    void work(std::size_t units) {
        done_ += units;
        if (done_ >= due_) reach();
    }

    // A phase ended: call now.
    void reach() {
        due_ = done_ + kUnitsBetweenCalls;
        if (checkpoint_) checkpoint_();
    }

private:
    const Checkpoint& checkpoint_;
    std::size_t done_ = 0;
    std::size_t due_ = kUnitsBetweenCalls;
};

}  // namespace zyrt
