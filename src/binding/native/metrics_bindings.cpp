// Metrics: modularity's counts per community (community_counts.hpp), from
// arrays of ids.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bindings.hpp"
#include "community_counts.hpp"
#include "python_support.hpp"

namespace py = pybind11;

namespace zyrt::binding {

namespace {

// int32 only: a wider array is refused rather than narrowed.
using Ids = py::array_t<std::int32_t, py::array::c_style>;

py::tuple community_counts(const py::handle& edges_source, const py::handle& community_source, int threads) {
    prepare_exception_state();
    const Ids edges = Ids::ensure(edges_source);
    const Ids community = Ids::ensure(community_source);
    if (!edges || edges.ndim() != 2 || edges.shape(1) != 2) throw py::value_error("edges must be an (m, 2) id array");
    if (!community || community.ndim() != 1) throw py::value_error("community must be a 1-D array");
    if (threads < 1) throw py::value_error("threads must be at least 1, not " + std::to_string(threads));

    CommunityCounts counts;
    {
        py::gil_scoped_release unlocked;
        counts = count_by_community(edges.data(), static_cast<std::size_t>(edges.shape(0)), community.data(),
                                    static_cast<std::size_t>(community.shape(0)), static_cast<unsigned>(threads));
    }
    return py::make_tuple(owning_array(std::move(counts.inside)), owning_array(std::move(counts.degree)));
}

}  // namespace

void bind_metrics(py::module_& module) {
    module.def("community_counts", &community_counts, py::arg("edges"), py::arg("community"), py::kw_only(),
               py::arg("threads") = 1,
               "(inside, degree): per community, the edges with both ends in it, and the edge ends at its nodes.");
}

}  // namespace zyrt::binding
