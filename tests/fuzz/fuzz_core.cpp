// libFuzzer harness for construction and detection. Each input becomes a node
// count, an edge list and max_iter. Whatever the bytes, the constructor either
// refuses the input before it builds anything, or detection returns a result
// with every property checked below, call after call; the constructor that
// reads int32 arrays in place refuses and builds alike, the result as arrays
// matches the map, and both are the same on two threads.
//
// Input layout (make_corpus.py writes the seeds in it):
//   byte 0     endpoint width: low two bits 0 -> 1 byte, 1 -> 2 bytes, else 4 bytes
//   byte 1     max_iter, signed 8-bit; -128 stands for INT32_MIN
//   bytes 2-3  node count, signed 16-bit little-endian; a positive count is
//              taken modulo 2048
//   the rest   endpoints, signed little-endian of that width, two per edge; a
//              trailing partial edge is ignored
// max_iter stays below 128 so that labels that never settle still end soon,
// and the node count below 2048 so that each input runs in milliseconds
// (larger counts only repeat the same paths, more slowly); 4-byte endpoints
// still reach the extremes of the id type.

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zyrt_core.hpp"

namespace {

using zyrt::Edge;
using zyrt::NodeId;
using zyrt::ZYRT_Core;
using Items = std::vector<std::pair<NodeId, std::int32_t>>;

struct Input {
    NodeId n = 0;
    std::int32_t max_iter = 0;
    std::vector<Edge> edges;
};

// Reads signed little-endian integers; past the end it yields zeros.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t left() const { return size_ - at_; }

    std::int32_t next(std::size_t width) {
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const std::uint32_t byte = at_ < size_ ? data_[at_++] : 0;
            bits |= byte << (8 * i);
        }
        if (width < 4) {  // sign-extend
            const std::uint32_t sign = std::uint32_t{1} << (8 * width - 1);
            bits = (bits ^ sign) - sign;
        }
        return static_cast<std::int32_t>(bits);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr NodeId kMaxNodeCount = 2047;
constexpr std::size_t kMinEdgesOnThreads = 32;
constexpr std::int32_t kMaxSweepsOnThreads = 3;

Input decode(const std::uint8_t* data, std::size_t size) {
    Reader reader(data, size);
    const std::size_t widths[] = {1, 2, 4, 4};
    const std::size_t width = widths[reader.next(1) & 3];
    Input input;
    const std::int32_t max_iter = reader.next(1);
    input.max_iter = max_iter == -128 ? std::numeric_limits<std::int32_t>::min() : max_iter;
    input.n = reader.next(2);
    if (input.n > 0) input.n %= kMaxNodeCount + 1;
    while (reader.left() >= 2 * width) {
        const NodeId u = reader.next(width);
        const NodeId v = reader.next(width);
        input.edges.emplace_back(u, v);
    }
    return input;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

void require(bool holds, const char* what) {
    if (!holds) fail(what);
}

// Bytes requested from the allocator while counting is on, through the
// sanitizer allocator's hooks (which also see operator new).
bool counting = false;
std::size_t counted_bytes = 0;
void on_malloc(const volatile void*, std::size_t size) {
    if (counting) counted_bytes += size;
}
void on_free(const volatile void*) {}

// A refusal may allocate its message and the exception, never the model.
constexpr std::size_t kRefusalBytes = 4096;

Items walk(const zyrt::CommunityMap& map) {
    Items items;
    for (const auto& entry : map) items.push_back(entry);
    return items;
}

std::ptrdiff_t first_edge_out_of_range(const Input& input) {
    for (std::size_t i = 0; i < input.edges.size(); ++i) {
        const auto [u, v] = input.edges[i];
        if (u < 0 || u >= input.n || v < 0 || v >= input.n) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

struct Refusal {
    enum class Outcome { built, length_error, invalid_argument, other };
    Outcome outcome = Outcome::other;
    std::string message;
};

// Runs build() while counting the bytes it allocates, and says how it ended.
template <typename Build>
Refusal refusal_of(Build build) {
    Refusal refusal;
    counted_bytes = 0;
    counting = true;
    try {
        build();
        counting = false;
        refusal.outcome = Refusal::Outcome::built;
    } catch (const std::length_error& error) {
        counting = false;
        refusal.outcome = Refusal::Outcome::length_error;
        refusal.message = error.what();
    } catch (const std::invalid_argument& error) {
        counting = false;
        refusal.outcome = Refusal::Outcome::invalid_argument;
        refusal.message = error.what();
    } catch (...) {
        counting = false;
    }
    require(refusal.outcome != Refusal::Outcome::built, "input out of range was accepted");
    require(counted_bytes <= kRefusalBytes, "refused input was partly built first");
    return refusal;
}

void check_refusal(const Input& input, std::ptrdiff_t bad_edge) {
    const Refusal refusal = refusal_of([&] { const ZYRT_Core model(input.n, input.edges); });
    if (input.n < 0) {
        require(refusal.outcome == Refusal::Outcome::length_error && refusal.message == "vector",
                "negative node count did not give length_error(\"vector\")");
    } else {
        require(refusal.outcome == Refusal::Outcome::invalid_argument,
                "endpoint out of range did not give invalid_argument");
        const std::string named = "edge " + std::to_string(bad_edge) + " ";
        require(refusal.message.rfind(named, 0) == 0, "refusal does not name the first edge out of range");
    }

    // The same edges read in place from two int32 columns: the same refusal.
    std::vector<std::int32_t> first(input.edges.size() + 1);
    std::vector<std::int32_t> second(input.edges.size() + 1);
    for (std::size_t i = 0; i < input.edges.size(); ++i) {
        first[i] = input.edges[i].first;
        second[i] = input.edges[i].second;
    }
    const zyrt::EdgeArray columns(first.data(), second.data(), input.edges.size(), 1);
    const Refusal from_columns = refusal_of([&] { const ZYRT_Core model(input.n, columns); });
    require(from_columns.outcome == refusal.outcome && from_columns.message == refusal.message,
            "an edge array is refused otherwise than the pair vector");
}

// count doubles, bit for bit.
bool same_bits(const double* a, const double* b, std::size_t count) {
    return count == 0 || std::memcmp(a, b, count * sizeof(double)) == 0;
}

// Union-find over node ids.
class Components {
public:
    explicit Components(NodeId n) : parent_(static_cast<std::size_t>(n)) {
        std::iota(parent_.begin(), parent_.end(), 0);
    }
    NodeId root(NodeId v) {
        while (parent_[v] != v) v = parent_[v] = parent_[parent_[v]];
        return v;
    }
    void join(NodeId u, NodeId v) { parent_[root(u)] = root(v); }

private:
    std::vector<NodeId> parent_;
};

// Labels travel only along edges, so a community never spans two connected
// components of the graph; without sweeps a community is one tree of the seed
// forest, whose links are edges inside it.
void check_communities_follow_edges(const Input& input, const std::vector<std::int32_t>& number) {
    Components graph(input.n);
    Components inside(input.n);
    for (const auto& [u, v] : input.edges) {
        graph.join(u, v);
        if (number[u] == number[v]) inside.join(u, v);
    }
    std::vector<NodeId> first_member(number.size(), -1);
    for (NodeId v = 0; v < input.n; ++v) {
        NodeId& first = first_member[number[v]];
        if (first == -1) {
            first = v;
            continue;
        }
        require(graph.root(v) == graph.root(first), "a community spans two connected components");
        if (input.max_iter <= 0)
            require(inside.root(v) == inside.root(first), "a seed community is not connected by its own edges");
    }
}

void check_result(const Input& input) {
    const ZYRT_Core model(input.n, input.edges);
    const Items result = walk(model.fit_predict(input.max_iter));

    const auto n = static_cast<std::size_t>(input.n);
    require(result.size() == n, "result does not hold exactly one entry per node");
    for (std::size_t i = 0; i < n; ++i)
        require(result[i].first == static_cast<NodeId>(n - 1 - i), "result keys do not walk n - 1 down to 0");

    // Ascending node ids meet community numbers 0, 1, 2, ... first in order.
    std::vector<std::int32_t> number(n);
    std::int32_t next = 0;
    for (std::size_t v = 0; v < n; ++v) {
        const std::int32_t c = result[n - 1 - v].second;
        require(c >= 0 && c <= next, "community numbers are not dense in order of smallest node id");
        if (c == next) ++next;
        number[v] = c;
    }
    check_communities_follow_edges(input, number);

    require(walk(model.fit_predict(input.max_iter)) == result, "a second call gave another result");
    const ZYRT_Core rebuilt(input.n, input.edges);
    require(walk(rebuilt.fit_predict(input.max_iter)) == result, "an equal model gave another result");

    // The package's path: the same edges read in place from an int32 array,
    // and the result as arrays.
    std::vector<std::int32_t> rows(2 * input.edges.size() + 2);
    for (std::size_t i = 0; i < input.edges.size(); ++i) {
        rows[2 * i] = input.edges[i].first;
        rows[2 * i + 1] = input.edges[i].second;
    }
    const ZYRT_Core from_array(input.n, zyrt::EdgeArray(rows.data(), rows.data() + 1, input.edges.size(), 2));
    const zyrt::CommunityArrays arrays = from_array.fit_predict_arrays(input.max_iter);
    require(arrays.walk_order.size() == n && arrays.community.size() == n, "arrays do not hold one entry per node");
    for (std::size_t i = 0; i < n; ++i) {
        require(arrays.walk_order[i] == result[i].first, "the arrays' walk order differs from the map's");
        require(arrays.community[static_cast<std::size_t>(result[i].first)] == result[i].second,
                "the arrays' community numbers differ from the map's");
    }

    std::vector<Edge> reversed;
    reversed.reserve(input.edges.size());
    for (const auto& [u, v] : input.edges) reversed.emplace_back(v, u);
    const ZYRT_Core mirrored(input.n, reversed);
    require(walk(mirrored.fit_predict(input.max_iter)) == result, "reversing the pairs changed the result");

    if (input.max_iter <= 0) require(walk(model.fit_predict(0)) == result, "a negative max_iter differs from 0");

    // The same on two threads, every size below which work is not shared set
    // as low as it goes: the same model and the same result. Only for one
    // input in four, of some size: threads are slow under the sanitizers.
    if (input.edges.size() < kMinEdgesOnThreads || input.edges.size() % 4 != 0) return;
    zyrt::Parallelism shared;
    shared.threads = 2;
    shared.min_edges_per_thread = 1;
    shared.min_level_nodes = 1;
    shared.min_entries_per_level = 0;
    shared.block_size = 16;
    const ZYRT_Core on_threads(input.n, zyrt::EdgeArray(rows.data(), rows.data() + 1, input.edges.size(), 2), nullptr,
                               shared);
    require(on_threads.neighbors.ids() == from_array.neighbors.ids() &&
                on_threads.neighbors.offsets() == from_array.neighbors.offsets(),
            "threads built other lists");
    require(same_bits(on_threads.similarity.values().data(), from_array.similarity.values().data(),
                      from_array.similarity.values().size()) &&
                same_bits(on_threads.strength.data(), from_array.strength.data(), from_array.strength.size()) &&
                same_bits(&on_threads.similarity_threshold, &from_array.similarity_threshold, 1),
            "threads built other similarities, strengths or threshold");
    // A few sweeps: each level of each sweep is a step the threads wait for
    // one another after, which is slow under the sanitizers.
    const std::int32_t max_iter = std::min(input.max_iter, kMaxSweepsOnThreads);
    const zyrt::CommunityArrays alone = from_array.fit_predict_arrays(max_iter);
    const zyrt::CommunityArrays shared_arrays = from_array.fit_predict_arrays(max_iter, nullptr, shared);
    require(shared_arrays.community == alone.community && shared_arrays.walk_order == alone.walk_order &&
                shared_arrays.sweeps == alone.sweeps,
            "threads detected another result");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input input = decode(data, size);
    const std::ptrdiff_t bad_edge = first_edge_out_of_range(input);
    if (input.n < 0 || bad_edge >= 0) {
        check_refusal(input, bad_edge);
        return 0;
    }
    try {
        check_result(input);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "accepted input threw: %s\n", error.what());
        std::abort();
    }
    return 0;
}
