// fit_predict from many threads at once: on one shared model, on separate
// models, and while other threads build and destroy models. Every result must
// equal a lone call's. The sanitized builds run this too, where a data race or
// a shared scratch buffer would show up as a report, not only as a wrong result.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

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

}  // namespace
