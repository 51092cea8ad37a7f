#pragma once

// The pacing of checkpoints: a call once per so many units of work (about a
// million list entries read or written, a few milliseconds), and whenever a
// phase ends. Without a checkpoint they only count.
//
// CheckpointPacer serves detection, whose work the calling thread counts.
// BuildPacer serves construction: its work is counted by every thread that
// shares it, and its checkpoint hears the share of construction done.

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "zyrt_core.hpp"

namespace zyrt {

constexpr std::size_t kUnitsBetweenCheckpoints = std::size_t{1} << 20;

class CheckpointPacer {
public:
    explicit CheckpointPacer(const Checkpoint& checkpoint) : checkpoint_(checkpoint) {}

    void work(std::size_t units) {
        done_ += units;
        if (done_ >= due_) reach();
    }

    // A phase ended: call now.
    void reach() {
        due_ = done_ + kUnitsBetweenCheckpoints;
        if (checkpoint_) checkpoint_();
    }

private:
    const Checkpoint& checkpoint_;
    std::size_t done_ = 0;
    std::size_t due_ = kUnitsBetweenCheckpoints;
};

// The phases of construction, each with its usual share of construction's
// time (measured on one thread and on eight; they add up to 1).
struct BuildPhase {
    static constexpr double kEndpointCheck = 0.02;
    static constexpr double kDegreeCount = 0.04;
    static constexpr double kListFill = 0.12;
    static constexpr double kListSort = 0.14;
    static constexpr double kListRuns = 0.02;
    static constexpr double kSimilarities = 0.40;
    static constexpr double kStrengths = 0.04;
    static constexpr double kThreshold = 0.22;
};

// Each phase has a weight (above) and a count of units; the share done is the
// weight of the phases ended plus the current phase's weight times the part
// of its units done.
class BuildPacer {
public:
    explicit BuildPacer(const BuildCheckpoint& checkpoint) : checkpoint_(checkpoint) {}

    // On the calling thread, between phases.
    void begin_phase(double weight, std::size_t units) {
        weight_ = weight;
        units_ = std::max<std::size_t>(units, 1);
        done_.store(0, std::memory_order_relaxed);
        due_ = kUnitsBetweenCheckpoints;
    }

    // On any thread that shares the phase.
    void add(std::size_t units) { done_.fetch_add(units, std::memory_order_relaxed); }

    // On the calling thread: the checkpoint, when enough work was done since
    // the last call.
    void pace() {
        const std::size_t done = done_.load(std::memory_order_relaxed);
        if (done < due_) return;
        due_ = done + kUnitsBetweenCheckpoints;
        call(ended_ + weight_ * std::min(1.0, static_cast<double>(done) / static_cast<double>(units_)));
    }

    // On the calling thread: the phase is done.
    void end_phase() {
        ended_ = std::min(1.0, ended_ + weight_);
        weight_ = 0.0;
        call(ended_);
    }

private:
    void call(double share) {
        if (checkpoint_) checkpoint_(share);
    }

    const BuildCheckpoint& checkpoint_;
    double ended_ = 0.0;
    double weight_ = 0.0;
    std::size_t units_ = 1;
    std::atomic<std::size_t> done_{0};
    std::size_t due_ = kUnitsBetweenCheckpoints;
};

}  // namespace zyrt
