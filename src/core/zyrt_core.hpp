#pragma once

// ZYRT_Core: the graph model of one undirected multigraph and community
// detection on it. The constructor builds the whole model or throws; nothing
// changes it afterwards (every field is const), so any number of threads may
// run fit_predict on one object at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "adjacency.hpp"
#include "int_hash_map.hpp"

namespace zyrt {

using Edge = std::pair<NodeId, NodeId>;
using CommunityMap = IntHashMap<std::int32_t>;

// Called now and then during a long construction or detection (every few
// milliseconds of work, and between phases), always on the calling thread.
// It may throw to stop the work: the exception propagates and everything
// built so far is released. Construction's checkpoint also hears the share
// of construction done, from 0 to 1, estimated from the work counted so far.
using Checkpoint = std::function<void()>;
using BuildCheckpoint = std::function<void(double share_done)>;

// How many threads share a construction or a detection, and the sizes below
// which work stays on fewer threads or on the calling thread alone. Results
// never depend on any of these. The sizes are measured defaults; tests lower
// them so that small graphs take the shared paths too.
struct Parallelism {
    int threads = 1;
    // Each thread takes at least this many edges; fewer threads otherwise.
    std::size_t min_edges_per_thread = std::size_t{1} << 14;
    // Propagation: a level of the sweep with fewer nodes is decided by the
    // calling thread alone, unless its lists hold twice this many entries;
    // and a sweep that is expected to read fewer list entries than this per
    // level runs on the calling thread alone.
    std::size_t min_level_nodes = 48;
    std::size_t min_entries_per_level = 2048;
    // Propagation: a list longer than this and than 1/64 of the model's
    // entries per thread is decided by the calling thread, also within a
    // shared level, so that the other threads' tallies stay small.
    std::size_t max_member_list = 256;
    // Units of work (edges, or list entries and nodes) handed out at once.
    std::size_t block_size = std::size_t{1} << 14;
};

// Edges read in place from 32-bit ids: edge i is (first[i * stride],
// second[i * stride]). An (m, 2) row-major array is {data, data + 1, m, 2};
// two columns of their own are {u, v, m, 1}.
struct EdgeArray {
    // No default: an empty brace list then still means an empty edge vector.
    EdgeArray(const std::int32_t* first_ids, const std::int32_t* second_ids, std::size_t edge_count,
              std::size_t edge_stride)
        : first(first_ids), second(second_ids), count(edge_count), stride(edge_stride) {}

    const std::int32_t* first;
    const std::int32_t* second;
    std::size_t count;
    std::size_t stride;
};

// fit_predict's result as arrays: community[v] is node v's community number,
// walk_order lists the node ids in the order fit_predict's map walks them
// (n - 1 down to 0, except for very large n), and sweeps is the number of
// propagation sweeps that ran.
struct CommunityArrays {
    std::vector<std::int32_t> community;
    std::vector<NodeId> walk_order;
    std::int32_t sweeps = 0;
};

class ZYRT_Core {
public:
    // Both constructors throw std::length_error("vector") for a negative n or
    // more than 2^31 - 1 edges, std::invalid_argument for an endpoint outside
    // 0 .. n - 1 (before anything is built), and std::bad_alloc when memory
    // runs out.
    ZYRT_Core(NodeId n, const std::vector<Edge>& edges);
    // The pair vector is read on the calling thread alone; the edge array
    // on as many threads as parallelism allows, several times, and it may be
    // changed by another thread meanwhile: the model is then built from the
    // edges as read, or std::invalid_argument("the edge array changed while
    // the graph was being built") is thrown, and nothing is read or written
    // out of bounds either way.
    ZYRT_Core(NodeId n, const EdgeArray& edges, const BuildCheckpoint& checkpoint = nullptr,
              const Parallelism& parallelism = {});

    // The fields refer to one another: the object stays where it was built.
    ZYRT_Core(const ZYRT_Core&) = delete;
    ZYRT_Core& operator=(const ZYRT_Core&) = delete;

    // Node id -> community number for every node, walking n - 1 down to 0.
    // max_iter < 1 runs no propagation sweep.
    CommunityMap fit_predict(std::int32_t max_iter) const;

    // The same result as fit_predict, as arrays, on as many threads as
    // parallelism allows (fit_predict uses the calling thread alone).
    CommunityArrays fit_predict_arrays(std::int32_t max_iter, const Checkpoint& checkpoint = nullptr,
                                       const Parallelism& parallelism = {}) const;

    // Heap bytes the model holds.
    std::size_t model_bytes() const;

    const std::int32_t node_count;
    const std::int32_t edge_count;
    const AdjacencyLists neighbors;  // neighbors[u]: u's neighbours, ascending, one entry per edge end (no copies)
    const DegreeView degree;         // degree[u]: u's edge ends, the length of its list
    const SimilarityRows similarity;  // similarity[u]: by position in neighbors[u], or by id
    const std::vector<double> strength;
    const double similarity_threshold;

private:
    struct Draft;  // the fields as construction assembles them
    template <typename Edges>
    static Draft build(NodeId n, const Edges& edges, const BuildCheckpoint& checkpoint, const Parallelism& parallelism);
    explicit ZYRT_Core(Draft&& draft);
};

}  // namespace zyrt
