// Metrics: modularity's counts per community (community_counts.hpp), from
// arrays of ids.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "bindings.hpp"
#include "community_counts.hpp"
#include "entry.hpp"
#include "python_support.hpp"

namespace py = pybind11;

namespace zyrt::binding {

namespace {

// Both arrays are checked for dtype before either is checked for shape, so a wrong dtype is
// reported as a TypeError even when the shape is also wrong.
py::tuple community_counts(const py::handle& edges_source, const py::handle& community_source, Threads threads) {
    // int32 only: a wider array is refused rather than narrowed.
    const auto edges = array_of<std::int32_t>(edges_source, "edges (an (m, 2) id array)");
    const auto community = array_of<std::int32_t>(community_source, "community");
    // edges must have exactly two columns. The community length is passed on separately from the
    // edge count.
    if (edges.ndim() != 2 || edges.shape(1) != 2) throw py::value_error("edges must be an (m, 2) id array");
    if (community.ndim() != 1) throw py::value_error("community must be a 1-D array");

    CommunityCounts counts;
    {
        // The work runs without the interpreter lock. edges and community keep the arrays
        // referenced until it ends.
        py::gil_scoped_release unlocked;
        counts = count_by_community(edges.data(), static_cast<std::size_t>(edges.shape(0)), community.data(),
                                    static_cast<std::size_t>(community.shape(0)), threads.count);
    }
    // Both count vectors are moved into the returned arrays.
    return py::make_tuple(owning_array(std::move(counts.inside)), owning_array(std::move(counts.degree)));
}

}  // namespace

void bind_metrics(py::module_& module) {
    // threads can only be given by keyword, so passing a third argument by position fails.
    module.def("community_counts", &community_counts, entry(), py::arg("edges"), py::arg("community"), py::kw_only(),
               py::arg("threads") = 1,
               "(inside, degree): per community, the edges with both ends in it, and the edge ends at its nodes.");
}

}  // namespace zyrt::binding
