// Threads, and the results they must not change. fit_predict from many
// threads at once (on one shared model, on separate models, while other
// threads build and destroy models); construction and detection shared by a
// crew of 2, 3 or 8 threads, which must give the one thread's model and items
// on every family of graphs; the crew itself; and a checkpoint that stops
// shared work. The sanitized builds run these with random pauses in the
// threads' shared work, the thread sanitizer among them, so that a schedule
// that let a thread read what another is still writing shows up as a report
// or as a wrong result.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "crew.hpp"
#include "detection.hpp"
#include "graph_families.hpp"
#include "model_checks.hpp"
#include "zyrt_core.hpp"

namespace {

using zyrt::Edge;
using zyrt::NodeId;
using zyrt::ZYRT_Core;
using Items = std::vector<std::pair<NodeId, std::int32_t>>;

constexpr int kThreads = 8;
constexpr int kCallsPerThread = 6;

Items walk(const zyrt::CommunityMap& map) {
    Items items;
    for (const auto& entry : map) items.push_back(entry);
    return items;
}

// Cliques of six in a ring, plus pseudo-random chords: ties, merges and
// several propagation sweeps.
std::vector<Edge> noisy_ring_of_cliques(NodeId cliques) {
    constexpr NodeId kSize = 6;
    const NodeId n = cliques * kSize;
    std::vector<Edge> edges;
    for (NodeId c = 0; c < cliques; ++c) {
        const NodeId base = c * kSize;
        for (NodeId i = 0; i < kSize; ++i)
            for (NodeId j = i + 1; j < kSize; ++j) edges.emplace_back(base + i, base + j);
        edges.emplace_back(base, (base + kSize) % n);
    }
    std::uint32_t state = 12345;
    auto next_node = [&state, n] {
        state = state * 1103515245u + 12345u;
        return static_cast<NodeId>((state >> 8) % static_cast<std::uint32_t>(n));
    };
    for (NodeId i = 0; i < n / 3; ++i) edges.emplace_back(next_node(), next_node());
    return edges;
}

constexpr NodeId kCliques = 300;
constexpr std::int32_t kMaxIter = 50;

TEST(Concurrency, ThreadsSharingOneModelGetTheLoneResult) {
    const ZYRT_Core model(kCliques * 6, noisy_ring_of_cliques(kCliques));
    const Items lone = walk(model.fit_predict(kMaxIter));
    ASSERT_EQ(lone.size(), static_cast<std::size_t>(kCliques * 6));

    std::atomic<int> mismatches{0};
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kCallsPerThread; ++i) {
                if (walk(model.fit_predict(kMaxIter)) != lone) ++mismatches;
                ++calls;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(calls.load(), kThreads * kCallsPerThread);
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(Concurrency, SeparateModelsBuiltAndDestroyedMeanwhile) {
    const std::vector<Edge> edges = noisy_ring_of_cliques(kCliques);
    const Items lone = walk(ZYRT_Core(kCliques * 6, edges).fit_predict(kMaxIter));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Half the threads keep one model, half build a new one for every call.
        threads.emplace_back([&, keep = t % 2 == 0] {
            auto check = [&](const ZYRT_Core& model) {
                if (walk(model.fit_predict(kMaxIter)) != lone) ++mismatches;
            };
            if (keep) {
                const ZYRT_Core kept(kCliques * 6, edges);
                for (int i = 0; i < kCallsPerThread; ++i) check(kept);
            } else {
                for (int i = 0; i < kCallsPerThread; ++i) check(ZYRT_Core(kCliques * 6, edges));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// --- work shared by a crew ---------------------------------------------------

using model_checks::expect_same_model;

// Every size below which work stays on fewer threads set as low as it goes,
// so that small graphs take every shared path: all levels and sweeps shared.
zyrt::Parallelism eager(int threads) {
    zyrt::Parallelism parallelism;
    parallelism.threads = threads;
    parallelism.min_edges_per_thread = 1;
    parallelism.min_level_nodes = 1;
    parallelism.min_entries_per_level = 0;
    parallelism.block_size = 5;
    return parallelism;
}

// Narrow levels on the calling thread, sweeps with little work too, and
// lists of more than 8 entries on the calling thread within shared levels.
zyrt::Parallelism mixed(int threads) {
    zyrt::Parallelism parallelism = eager(threads);
    parallelism.min_level_nodes = 6;
    parallelism.min_entries_per_level = 40;
    parallelism.max_member_list = 8;
    parallelism.block_size = 64;
    return parallelism;
}

struct Rows {
    explicit Rows(const std::vector<Edge>& edges) {
        for (const auto& [u, v] : edges) {
            values.push_back(u);
            values.push_back(v);
        }
        values.resize(values.size() + 2);  // a valid pointer even for no edges
    }
    zyrt::EdgeArray array(std::size_t count) const { return {values.data(), values.data() + 1, count, 2}; }
    std::vector<std::int32_t> values;
};

constexpr int kThreadCounts[] = {1, 2, 3, 8};

TEST(Concurrency, SharedConstructionBuildsTheOneThreadModel) {
    for (const test_graphs::Graph& graph : test_graphs::families()) {
        SCOPED_TRACE(graph.name);
        const ZYRT_Core alone(graph.n, graph.edges);
        const Rows rows(graph.edges);
        for (const int threads : kThreadCounts) {
            SCOPED_TRACE(threads);
            expect_same_model(ZYRT_Core(graph.n, rows.array(graph.edges.size()), nullptr, eager(threads)), alone);
            expect_same_model(ZYRT_Core(graph.n, rows.array(graph.edges.size()), nullptr, mixed(threads)), alone);
        }
    }
}

TEST(Concurrency, SharedDetectionGivesTheOneThreadItems) {
    std::size_t shared_steps = 0;
    for (const test_graphs::Graph& graph : test_graphs::families()) {
        SCOPED_TRACE(graph.name);
        const ZYRT_Core model(graph.n, graph.edges);
        for (const std::int32_t max_iter : {1, 2, 50}) {
            SCOPED_TRACE(max_iter);
            const Items alone = walk(model.fit_predict(max_iter));
            const std::int32_t sweeps = model.fit_predict_arrays(max_iter).sweeps;
            for (const int threads : kThreadCounts) {
                SCOPED_TRACE(threads);
                for (const zyrt::Parallelism& parallelism : {eager(threads), mixed(threads)}) {
                    const zyrt::CommunityArrays arrays = model.fit_predict_arrays(max_iter, nullptr, parallelism);
                    EXPECT_EQ(model_checks::items(arrays), alone);
                    EXPECT_EQ(arrays.sweeps, sweeps);
                }
                const zyrt::Detection detection = zyrt::detect_labels(model, max_iter, nullptr, eager(threads));
                // Every level and every sweep is shared when the lists are
                // short enough for the threads' tallies (they are here).
                if (threads > 1 && graph.edges.size() >= static_cast<std::size_t>(threads)) {
                    EXPECT_GT(detection.work.shared_steps, 0u);
                }
                shared_steps += detection.work.shared_steps;
            }
        }
    }
    EXPECT_GT(shared_steps, 1000u);
}

// With the sizes as they are by default, on a graph large enough for them.
TEST(Concurrency, DefaultSizesShareAMidSizedGraphAndChangeNothing) {
    const test_graphs::Graph graph = test_graphs::among_isolated(test_graphs::planted(150, 40, 5, 3000, 12), 800, 13);
    const Rows rows(graph.edges);
    const ZYRT_Core alone(graph.n, rows.array(graph.edges.size()));
    const Items expected = walk(alone.fit_predict(50));
    for (const int threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        zyrt::Parallelism parallelism;
        parallelism.threads = threads;
        parallelism.min_edges_per_thread = 4096;
        const ZYRT_Core model(graph.n, rows.array(graph.edges.size()), nullptr, parallelism);
        expect_same_model(model, alone);
        EXPECT_EQ(model_checks::items(model.fit_predict_arrays(50, nullptr, parallelism)), expected);
        if (threads > 1) {
            EXPECT_GT(zyrt::detect_labels(model, 50, nullptr, parallelism).work.shared_steps, 0u);
        }
    }
}

TEST(Concurrency, TheFirstEdgeOutOfRangeIsRefusedOnAnyNumberOfThreads) {
    std::vector<Edge> edges = test_graphs::multigraph(50, 400, 14).edges;
    edges[377] = {3, 50};
    edges[123] = {-1, 4};  // the first one refused
    edges[250] = {60, 2};
    const Rows rows(edges);
    for (const int threads : {1, 2, 3, 8}) {
        try {
            const ZYRT_Core model(50, rows.array(edges.size()), nullptr, eager(threads));
            ADD_FAILURE() << "accepted on " << threads << " threads";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), "edge 123 is (-1, 4), but node ids must lie in 0 .. 49 (n = 50)");
        }
    }
}

struct Stop {};

// An edge array that another thread changes while the model is built: here
// changed by construction's checkpoint, at the end of each phase in turn, so
// that every pass over the edges meets edges other than the passes before it
// read (and no thread reads while it changes). The model is then the one of
// the edges as every pass read them, or the error; never a write past a
// list's end (the sanitized builds would see it).
TEST(Concurrency, EdgesChangedBetweenPassesGiveEitherGraphOrTheError) {
    const test_graphs::Graph graph = test_graphs::planted(40, 30, 5, 400, 16);
    constexpr std::size_t kChanged = 100;
    const NodeId u = graph.edges[kChanged].first;
    const NodeId v = graph.edges[kChanged].second;
    // A node with no edge to u, so that the changed edge is in no list.
    NodeId stranger = 0;
    while (stranger == u || std::find(graph.edges.begin(), graph.edges.end(), Edge(u, stranger)) != graph.edges.end() ||
           std::find(graph.edges.begin(), graph.edges.end(), Edge(stranger, u)) != graph.edges.end())
        ++stranger;
    std::vector<Edge> other_edges = graph.edges;
    other_edges[kChanged] = {u, stranger};
    const ZYRT_Core graph_a(graph.n, graph.edges);
    const ZYRT_Core graph_b(graph.n, other_edges);
    const std::string changed = "the edge array changed while the graph was being built";

    for (const int threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        int phases = 0;
        (void)
            ZYRT_Core(graph.n, Rows(graph.edges).array(graph.edges.size()), [&](double) { ++phases; }, eager(threads));
        // The last phase sums the similarities in input order, a pass over the edges.
        ASSERT_GE(phases, 4);
        for (const Edge& changed_to : {Edge(u, stranger), Edge(u, graph.n), Edge(-1, v), Edge(u, 1 << 30)}) {
            const bool valid = changed_to.first >= 0 && changed_to.second < graph.n;
            for (int change_at = 1; change_at <= phases; ++change_at) {
                SCOPED_TRACE("changed to (" + std::to_string(changed_to.first) + ", " +
                             std::to_string(changed_to.second) + ") after phase " + std::to_string(change_at));
                Rows rows(graph.edges);
                int call = 0;
                const auto change = [&](double) {
                    if (++call != change_at) return;
                    rows.values[2 * kChanged] = changed_to.first;
                    rows.values[2 * kChanged + 1] = changed_to.second;
                };
                try {
                    const ZYRT_Core model(graph.n, rows.array(graph.edges.size()), change, eager(threads));
                    // Changed before the first pass that builds (after the
                    // endpoint check): the other graph; after the last: the first.
                    ASSERT_TRUE((valid && change_at == 1) || change_at == phases);
                    expect_same_model(model, change_at == 1 ? graph_b : graph_a);
                } catch (const std::invalid_argument& error) {
                    EXPECT_EQ(error.what(), changed);
                    EXPECT_TRUE(change_at > 1 || !valid);
                    EXPECT_LT(change_at, phases);
                }
            }
        }
    }
}

// A checkpoint that throws on the calling thread stops every thread: the
// exception comes out of the call, and the next call works as ever.
// The same with another thread that writes the edge while construction
// reads it: a race by design, so this runs in the plain and the address
// sanitizer builds, not under the thread sanitizer (which runs Concurrency.*).
TEST(ChangingEdges, AnotherThreadWritingDuringConstructionNeverBreaksIt) {
    const test_graphs::Graph graph = test_graphs::planted(60, 30, 5, 600, 17);
    constexpr std::size_t kChanged = 1000;
    const NodeId u = graph.edges[kChanged].first;
    const NodeId v = graph.edges[kChanged].second;
    std::vector<Edge> other_edges = graph.edges;
    other_edges[kChanged] = {u, u};  // a self-loop: in no list before
    ASSERT_EQ(std::count(graph.edges.begin(), graph.edges.end(), Edge(u, u)), 0);
    const ZYRT_Core graph_a(graph.n, graph.edges);
    const ZYRT_Core graph_b(graph.n, other_edges);
    const auto same = [](const ZYRT_Core& a, const ZYRT_Core& b) {
        return a.neighbors.offsets() == b.neighbors.offsets() && a.neighbors.ids() == b.neighbors.ids() &&
               model_checks::same_bits(a.similarity_threshold, b.similarity_threshold);
    };
    int built = 0;
    for (int run = 0; run < 200; ++run) {
        const NodeId to = std::array<NodeId, 3>{u, graph.n, -1}[run % 3];
        Rows rows(graph.edges);
        volatile std::int32_t* const second = rows.values.data() + 2 * kChanged + 1;
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                *second = to;
                *second = v;
            }
        });
        try {
            const ZYRT_Core model(graph.n, rows.array(graph.edges.size()), nullptr, eager(run % 2 == 0 ? 1 : 8));
            EXPECT_TRUE(same(model, graph_a) || (to == u && same(model, graph_b))) << run;
            ++built;
        } catch (const std::invalid_argument&) {
        }
        stop = true;
        writer.join();
    }
    EXPECT_GT(built, 0);
}

TEST(Concurrency, ACheckpointThatThrowsStopsTheSharedWork) {
    const test_graphs::Graph graph = test_graphs::planted(40, 30, 5, 400, 15);
    const Rows rows(graph.edges);
    const ZYRT_Core alone(graph.n, graph.edges);
    const Items expected = walk(alone.fit_predict(50));
    for (const int threads : kThreadCounts) {
        zyrt::Parallelism parallelism = eager(threads);
        // Stops at each phase's end (one thread has one phase fewer).
        int phases = 0;
        (void)ZYRT_Core(graph.n, rows.array(graph.edges.size()), [&](double) { ++phases; }, parallelism);
        EXPECT_GE(phases, 6);
        for (int stop_at = 1; stop_at <= phases; ++stop_at) {
            int call = 0;
            EXPECT_THROW(ZYRT_Core(
                             graph.n, rows.array(graph.edges.size()),
                             [&](double) {
                                 if (++call == stop_at) throw Stop();
                             },
                             parallelism),
                         Stop);
        }
        for (int stop_at = 1; stop_at <= 4; ++stop_at) {
            int call = 0;
            EXPECT_THROW(alone.fit_predict_arrays(
                             50,
                             [&] {
                                 if (++call == stop_at) throw Stop();
                             },
                             parallelism),
                         Stop);
        }
        // The checkpoint within a sweep, between its levels.
        parallelism.block_size = 1;
        int level_calls = 0;
        EXPECT_THROW(alone.fit_predict_arrays(
                         50,
                         [&] {
                             if (++level_calls == 3) throw Stop();
                         },
                         parallelism),
                     Stop);
        expect_same_model(ZYRT_Core(graph.n, rows.array(graph.edges.size()), nullptr, parallelism), alone);
        EXPECT_EQ(model_checks::items(alone.fit_predict_arrays(50, nullptr, parallelism)), expected);
    }
}

TEST(Concurrency, CrewMembersSeeEachOthersWritesAfterASync) {
    for (const unsigned members : {1u, 2u, 3u, 8u}) {
        zyrt::Crew crew(members);
        ASSERT_EQ(crew.size(), members);
        constexpr int kRounds = 200;
        std::vector<int> written(members * kRounds, -1);
        std::atomic<int> mismatches{0};
        auto task = [&](unsigned member) {
            for (int round = 0; round < kRounds; ++round) {
                written[round * members + member] = round;
                if (!crew.sync(member)) return;
                // Everyone's write of this round is in place; nobody writes
                // this round's slots again.
                for (unsigned other = 0; other < members; ++other)
                    if (written[round * members + other] != round) ++mismatches;
            }
        };
        crew.run(task);
        crew.run(task);  // a crew runs task after task
        EXPECT_EQ(mismatches.load(), 0);
    }
}

TEST(Concurrency, CrewStopsWhenTheCallingMemberThrows) {
    zyrt::Crew crew(8);
    std::atomic<int> returned{0};
    auto task = [&](unsigned member) {
        for (int round = 0;; ++round) {
            if (member == 0 && round == 5) throw Stop();
            if (!crew.sync(member)) break;
        }
        ++returned;
    };
    EXPECT_THROW(crew.run(task), Stop);
    EXPECT_EQ(returned.load(), 7);  // the other members, all joined
    EXPECT_TRUE(crew.stopping());
    EXPECT_EQ(crew.size(), 1u);
}

}  // namespace
