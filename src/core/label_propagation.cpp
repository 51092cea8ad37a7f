// Weighted label propagation: sweeps until one changes no label or max_iter
// sweeps have run. On one thread the nodes take their turns in the sweep
// order; on several, a sweep goes level by level (level_schedule.hpp), which
// decides exactly the same, and a sweep with little work to share runs on the
// calling thread in the sweep order.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "bounded_vote_tally.hpp"
#include "detection.hpp"
#include "level_schedule.hpp"
#include "shared_blocks.hpp"
#include "sweep_turn.hpp"
#include "vote_tally.hpp"

namespace zyrt {

namespace {

constexpr double kEuler = 2.718281828459045;

// log(strength[k] + e) for every node: the same double that a per-vote
// computation would give, made once per call instead of once per vote.
UnsetVector<double> vote_weights(const std::vector<double>& strength, Crew& crew, std::size_t block_size) {
    UnsetVector<double> weights(strength.size());
    Unpaced unpaced;
    share_blocks(crew, strength.size(), block_size, unpaced, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t k = begin; k < end; ++k) {
            const double x = strength[k] + kEuler;
            weights[k] = std::log(x);
        }
        return end - begin;
    });
    return weights;
}

// The turns of nodes[0 .. count), in that order. Returns whether a label changed.
template <typename Tally>
bool take_turns(const NodeId* nodes, std::size_t count, const SweepInputs& in, NodeId* labels, PendingMarks& marks,
                Tally& tally, std::uint64_t& read) {
    bool changed = false;
    for (std::size_t position = 0; position < count; ++position) {
        prefetch_turn_ahead(in, marks, nodes, count, position);
        changed |= take_turn(nodes[position], in, labels, marks, tally, read);
    }
    return changed;
}

std::int32_t sweeps_in_order(const SweepInputs& in, const std::vector<NodeId>& sweep_order, NodeId* labels,
                             PendingMarks& marks, VoteTally& tally, std::int32_t max_iter, CheckpointPacer& pacer,
                             PropagationWork& work) {
    std::int32_t sweeps = 0;
    bool changed = true;
    while (changed && sweeps < max_iter) {
        std::uint64_t read = 0;
        changed = take_turns(sweep_order.data(), sweep_order.size(), in, labels, marks, tally, read);
        work.sweeps.push_back(SweepWork{read, 0});
        ++sweeps;
        pacer.reach();
    }
    return sweeps;
}

// What one member did in one sweep; a cache line each, as the members write
// them at the same time.
struct alignas(64) MemberSweep {
    bool changed = false;
    std::uint64_t read = 0;
    std::uint64_t read_alone = 0;  // by the calling thread, outside shared steps
};

std::int32_t sweeps_by_level(const ZYRT_Core& model, const SweepInputs& in, const std::vector<NodeId>& sweep_order,
                             NodeId* labels, PendingMarks& marks, VoteTally& caller_tally, std::int32_t max_iter,
                             CheckpointPacer& pacer, Crew& crew, const Parallelism& parallelism,
                             PropagationWork& work) {
    const unsigned members = crew.size();
    const std::size_t entries = model.neighbors.entry_count();
    const LevelSchedule schedule = propagation_schedule(model, sweep_order, members, parallelism);
    // Each member's tally for the shared steps' lists, the long lists aside,
    // made in place (not copied) so that it keeps the memory it reserved.
    // The calling thread takes one too when the lists are short enough for
    // a tally that stays in its first caches: its own tally spans every
    // label, and a graph of many labels and short lists (no hubs) would
    // find that thread's part the slowest of every step. Beyond that size
    // the own tally's indexed totals cost less than a larger table's probes.
    const bool caller_takes_small_tally = schedule.longest_shared_list() <= parallelism.max_member_list;
    std::vector<BoundedVoteTally> tallies;
    tallies.reserve(members);
    for (unsigned member = 0; member < members; ++member)
        tallies.emplace_back(member > 0 || caller_takes_small_tally ? schedule.longest_shared_list() : 0);
    std::vector<MemberSweep> done[2] = {std::vector<MemberSweep>(members), std::vector<MemberSweep>(members)};
    // A sweep is shared when the last one read enough entries per step to
    // outweigh the waits between steps.
    const std::uint64_t shared_from =
        std::uint64_t{parallelism.min_entries_per_level} * std::max<std::size_t>(1, schedule.steps().size());
    const NodeId* const nodes = schedule.nodes().data();
    std::int32_t sweeps_run = 0;

    auto task = [&](unsigned member) {
        std::int32_t sweeps = 0;
        std::uint64_t expected_read = entries;  // every node is pending in the first sweep
        bool changed = true;
        while (changed && sweeps < max_iter) {
            MemberSweep& mine = done[sweeps % 2][member];
            mine = MemberSweep{};
            if (schedule.shared_step_count() > 0 && expected_read >= shared_from) {
                for (const LevelSchedule::Step& step : schedule.steps()) {
                    if (step.shared) {
                        auto [first, end] = schedule.part(step, member);
                        if (member == 0) {  // the long lists lead its part
                            const std::size_t own_end = caller_takes_small_tally ? step.long_end : end;
                            mine.changed |=
                                take_turns(nodes + first, own_end - first, in, labels, marks, caller_tally, mine.read);
                            first = own_end;
                        }
                        mine.changed |=
                            take_turns(nodes + first, end - first, in, labels, marks, tallies[member], mine.read);
                    } else if (member == 0) {
                        const std::uint64_t before = mine.read;
                        mine.changed |= take_turns(nodes + step.first, step.end - step.first, in, labels, marks,
                                                   caller_tally, mine.read);
                        mine.read_alone += mine.read - before;
                    }
                    if (member == 0) {
                        work.shared_steps += step.shared;
                        pacer.work(step.entries);
                    }
                    if (!crew.sync(member)) return;
                }
            } else {
                if (member == 0) {
                    mine.changed =
                        take_turns(sweep_order.data(), sweep_order.size(), in, labels, marks, caller_tally, mine.read);
                    mine.read_alone = mine.read;
                }
                if (!crew.sync(member)) return;
            }
            // Every member reads the same results, so all agree on what follows.
            changed = false;
            expected_read = 0;
            std::uint64_t read_alone = 0;
            for (const MemberSweep& member_sweep : done[sweeps % 2]) {
                changed |= member_sweep.changed;
                expected_read += member_sweep.read;
                read_alone += member_sweep.read_alone;
            }
            ++sweeps;
            if (member == 0) {
                work.sweeps.push_back(SweepWork{read_alone, expected_read - read_alone});
                sweeps_run = sweeps;
                pacer.reach();
            }
        }
    };
    crew.run(task);
    return sweeps_run;
}

}  // namespace

LevelSchedule propagation_schedule(const ZYRT_Core& model, const std::vector<NodeId>& sweep_order, unsigned members,
                                   const Parallelism& parallelism) {
    // A list longer than this is decided by the calling thread, whose tally
    // takes any list, so that the other members' tallies take a small share
    // of the model's memory.
    const std::size_t entries = model.neighbors.entry_count();
    const std::size_t max_shared_list =
        std::max<std::size_t>(parallelism.max_member_list, entries / (64 * std::size_t{members}));
    return LevelSchedule(model.neighbors, sweep_order, members, parallelism.min_level_nodes,
                         parallelism.min_entries_per_level, max_shared_list);
}

std::int32_t propagate_labels(const ZYRT_Core& model, std::vector<NodeId>& labels,
                              const std::vector<NodeId>& sweep_order, std::int32_t max_iter, CheckpointPacer& pacer,
                              Crew& crew, const Parallelism& parallelism, PropagationWork* work) {
    const UnsetVector<double> weights =
        vote_weights(model.strength, crew, std::max<std::size_t>(1, parallelism.block_size));
    const SweepInputs in{model.neighbors.offsets().data(), model.neighbors.ids().data(),
                         model.similarity.values().data(), weights.data()};

    std::size_t longest_list = 0;
    for (std::size_t u = 0; u < labels.size(); ++u) longest_list = std::max(longest_list, model.neighbors.length(u));
    VoteTally tally(labels.size(), longest_list);
    PendingMarks marks(labels.size());
    PropagationWork done;
    const std::int32_t sweeps =
        crew.size() == 1 ? sweeps_in_order(in, sweep_order, labels.data(), marks, tally, max_iter, pacer, done)
                         : sweeps_by_level(model, in, sweep_order, labels.data(), marks, tally, max_iter, pacer, crew,
                                           parallelism, done);
    if (work != nullptr) *work = std::move(done);
    return sweeps;
}

}  // namespace zyrt
