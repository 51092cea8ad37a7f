#pragma once

// Pieces of fit_predict shared between its source files.

#include <cstdint>
#include <vector>

#include "checkpoint.hpp"
#include "crew.hpp"
#include "level_schedule.hpp"
#include "zyrt_core.hpp"

namespace zyrt {

// The strength order: stronger nodes first, equal strengths by larger id first.
// Strengths are compared exactly, so this is a strict total order.
inline bool precedes(const std::vector<double>& strength, NodeId u, NodeId v) {
    if (strength[u] > strength[v]) return true;
    return strength[u] == strength[v] && u > v;
}

// All node ids, sorted by the strength order; and in reverse, the order in
// which propagation visits them (sorted by the crew's members, when given).
std::vector<NodeId> strength_order(const std::vector<double>& strength);
std::vector<NodeId> sweep_order(const std::vector<double>& strength, Crew* crew = nullptr);

// How a propagation's work went: the level steps that several threads
// shared, and for each sweep the list entries read by the calling thread
// alone (in steps of its own, or in a whole sweep run alone) and by all the
// threads in shared steps.
struct SweepWork {
    std::uint64_t alone = 0;
    std::uint64_t shared = 0;
};
struct PropagationWork {
    std::size_t shared_steps = 0;
    std::vector<SweepWork> sweeps;
};

// The schedule of a shared sweep on this many threads.
LevelSchedule propagation_schedule(const ZYRT_Core& model, const std::vector<NodeId>& sweep_order, unsigned members,
                                   const Parallelism& parallelism);

// Weighted label propagation: sweeps in sweep_order, rewriting labels in place,
// until a sweep changes nothing or max_iter (>= 1) sweeps have run, on the
// crew's members. The pacer is reached after every sweep. Returns the number
// of sweeps run; work, when given, hears how the work went.
std::int32_t propagate_labels(const ZYRT_Core& model, std::vector<NodeId>& labels,
                              const std::vector<NodeId>& sweep_order, std::int32_t max_iter, CheckpointPacer& pacer,
                              Crew& crew, const Parallelism& parallelism, PropagationWork* work = nullptr);

// The final label of every node (a node id), the number of propagation
// sweeps that produced them, and how their work went; fit_predict numbers
// these labels.
struct Detection {
    std::vector<NodeId> labels;
    std::int32_t sweeps = 0;
    PropagationWork work;
};
Detection detect_labels(const ZYRT_Core& model, std::int32_t max_iter, const Checkpoint& checkpoint = nullptr,
                        const Parallelism& parallelism = {});

}  // namespace zyrt
