// Modularity's counts, per community: the edges inside it and the degree of
// its nodes. Integer counts, so that the score computed from them is the same
// double whatever the number of threads.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bindings.hpp"
#include "crew.hpp"
#include "python_support.hpp"

namespace py = pybind11;

namespace zyrt::binding {

namespace {

// int32 only: a wider array is refused rather than narrowed.
using Ids = py::array_t<std::int32_t, py::array::c_style>;

// Edges a thread takes at least, so that starting it pays.
constexpr std::size_t kEdgesPerThread = std::size_t{1} << 20;

struct Counts {
    std::vector<std::int64_t> inside;
    std::vector<std::int64_t> degree;
};

void count_edges(const std::int32_t* ends, std::size_t begin, std::size_t end, const std::int32_t* community,
                 Counts& counts) {
    for (std::size_t i = begin; i < end; ++i) {
        const std::int32_t a = community[ends[2 * i]];
        const std::int32_t b = community[ends[2 * i + 1]];
        counts.inside[static_cast<std::size_t>(a)] += a == b;
        counts.degree[static_cast<std::size_t>(a)] += 1;
        counts.degree[static_cast<std::size_t>(b)] += 1;
    }
}

py::tuple community_counts(const py::handle& edges_source, const py::handle& community_source, int threads) {
    prepare_exception_state();
    const Ids edges = Ids::ensure(edges_source);
    const Ids community = Ids::ensure(community_source);
    if (!edges || edges.ndim() != 2 || edges.shape(1) != 2) throw py::value_error("edges must be an (m, 2) id array");
    if (!community || community.ndim() != 1) throw py::value_error("community must be a 1-D array");
    if (threads < 1) throw py::value_error("threads must be at least 1, not " + std::to_string(threads));

    const auto edge_count = static_cast<std::size_t>(edges.shape(0));
    const auto node_count = static_cast<std::size_t>(community.shape(0));
    const std::int32_t* const ends = edges.data();
    const std::int32_t* const of_node = community.data();
    std::int32_t largest = -1;
    for (std::size_t v = 0; v < node_count; ++v) {
        if (of_node[v] < 0) throw py::value_error("community numbers must not be negative");
        largest = std::max(largest, of_node[v]);
    }
    for (std::size_t i = 0; i < 2 * edge_count; ++i)
        if (ends[i] < 0 || static_cast<std::size_t>(ends[i]) >= node_count)
            throw py::value_error("edge " + std::to_string(i / 2) + " names a node without a community");
    const auto communities = static_cast<std::size_t>(largest + 1);

    // Each thread counts into arrays of its own, added up in thread order; so
    // many threads only as their arrays stay small beside the edges.
    std::size_t parts = std::min<std::size_t>(static_cast<std::size_t>(threads), edge_count / kEdgesPerThread + 1);
    while (parts > 1 && parts * communities > edge_count) --parts;
    std::vector<Counts> counts(parts, Counts{std::vector<std::int64_t>(communities, 0),
                                             std::vector<std::int64_t>(communities, 0)});
    {
        py::gil_scoped_release unlocked;
        zyrt::run_tasks(parts, [&](std::size_t part) {
            count_edges(ends, edge_count * part / parts, edge_count * (part + 1) / parts, of_node, counts[part]);
        });
        for (std::size_t part = 1; part < parts; ++part) {
            for (std::size_t c = 0; c < communities; ++c) {
                counts[0].inside[c] += counts[part].inside[c];
                counts[0].degree[c] += counts[part].degree[c];
            }
        }
    }
    return py::make_tuple(owning_array(std::move(counts[0].inside)), owning_array(std::move(counts[0].degree)));
}

}  // namespace

void bind_metrics(py::module_& module) {
    module.def("community_counts", &community_counts, py::arg("edges"), py::arg("community"), py::kw_only(),
               py::arg("threads") = 1,
               "(inside, degree): per community, the edges with both ends in it, and the edge ends at its nodes.");
}

}  // namespace zyrt::binding
