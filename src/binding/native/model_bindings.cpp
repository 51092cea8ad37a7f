// Model: a graph model built from arrays of node ids, and detection on it
// with the result as arrays. Both release the interpreter lock for the work
// and stop with KeyboardInterrupt soon after Ctrl-C.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bindings.hpp"
#include "built_instance.hpp"
#include "community_counts.hpp"
#include "edge_refusal.hpp"
#include "entry.hpp"
#include "python_support.hpp"
#include "zyrt_core.hpp"

namespace py = pybind11;

namespace zyrt::binding {

namespace {

// The ends of every edge, u0, v0, u1, v1, ..., as int32, each checked to lie
// in 0 .. n - 1 (so a value beyond int32 is refused, never wrapped).
template <typename T>
std::vector<std::int32_t> checked_ids(const py::array& first, const py::array& second, NodeId n) {
    const py::ssize_t count = first.shape(0);
    const auto* u = static_cast<const char*>(first.data());
    const auto* v = static_cast<const char*>(second.data());
    const py::ssize_t u_step = first.strides(0);
    const py::ssize_t v_step = second.strides(0);
    std::vector<std::int32_t> ids(2 * static_cast<std::size_t>(count));
    for (py::ssize_t i = 0; i < count; ++i) {
        const T a = *reinterpret_cast<const T*>(u + i * u_step);
        const T b = *reinterpret_cast<const T*>(v + i * v_step);
        // Compared as T, so that no conversion can bring a wide value into range.
        const bool a_in = !(a < T{0}) && a < static_cast<T>(n);
        const bool b_in = !(b < T{0}) && b < static_cast<T>(n);
        if (!a_in || !b_in)
            throw py::value_error(edge_refusal(std::to_string(i), std::to_string(a), std::to_string(b), n));
        ids[2 * static_cast<std::size_t>(i)] = static_cast<std::int32_t>(a);
        ids[2 * static_cast<std::size_t>(i) + 1] = static_cast<std::int32_t>(b);
    }
    return ids;
}

std::vector<std::int32_t> ids_of(const py::array& first, const py::array& second, NodeId n) {
    if (first.dtype().byteorder() == '>' || first.dtype().byteorder() == '<') {
        // Not in this machine's byte order ('=' or '|' when it is): numpy turns it.
        const py::object native = first.dtype().attr("newbyteorder")("=");
        return ids_of(first.attr("astype")(native).cast<py::array>(), second.attr("astype")(native).cast<py::array>(),
                      n);
    }
    const py::dtype dtype = first.dtype();
    const char kind = dtype.kind();
    const auto size = dtype.itemsize();
    if (kind == 'i' && size == 1) return checked_ids<std::int8_t>(first, second, n);
    if (kind == 'i' && size == 2) return checked_ids<std::int16_t>(first, second, n);
    if (kind == 'i' && size == 4) return checked_ids<std::int32_t>(first, second, n);
    if (kind == 'i' && size == 8) return checked_ids<std::int64_t>(first, second, n);
    if (kind == 'u' && size == 1) return checked_ids<std::uint8_t>(first, second, n);
    if (kind == 'u' && size == 2) return checked_ids<std::uint16_t>(first, second, n);
    if (kind == 'u' && size == 4) return checked_ids<std::uint32_t>(first, second, n);
    if (kind == 'u' && size == 8) return checked_ids<std::uint64_t>(first, second, n);
    throw py::type_error("node ids must be an integer array, not " + std::string(py::str(dtype)));
}

// The two columns of an (m, 2) array, or two 1-D arrays of equal length.
std::pair<py::array, py::array> columns_of(const py::array& first, const py::object& second) {
    if (second.is_none()) {
        if (first.ndim() != 2 || first.shape(1) != 2) throw py::value_error("an edge array must have shape (m, 2)");
        const auto all = py::slice(py::none(), py::none(), py::none());
        return {first[py::make_tuple(all, 0)].cast<py::array>(), first[py::make_tuple(all, 1)].cast<py::array>()};
    }
    const auto other = py::array::ensure(second);
    if (!other) throw py::type_error("the second end of the edges must be an array");
    if (first.ndim() != 1 || other.ndim() != 1) throw py::value_error("the two ends of the edges must be 1-D arrays");
    if (first.shape(0) != other.shape(0))
        throw py::value_error("the two ends of the edges differ in length: " + std::to_string(first.shape(0)) +
                              " and " + std::to_string(other.shape(0)));
    if (!first.dtype().equal(other.dtype())) throw py::type_error("the two ends of the edges must have the same dtype");
    return {first, other};
}

// The threads that construction or detection may share its work between.
Parallelism parallelism_for(Threads threads) {
    Parallelism parallelism;
    parallelism.threads = static_cast<int>(threads.count);
    return parallelism;
}

// Tells a progress display how much of a stage is done.
void report(const py::object& on_progress, double fraction) {
    if (!on_progress.is_none()) on_progress(fraction);
}

// int32 in this machine's byte order, in C order: read in place.
bool readable_in_place(const py::array& ids) {
    return ids.dtype().equal(py::dtype::of<std::int32_t>()) && (ids.flags() & py::array::c_style) != 0;
}

// The edges as construction reads them. Ids that are int32 already, in an
// (m, 2) array or in two 1-D arrays, in C order, are read in place: no copy
// of the caller's array. Construction reads them several times without the
// interpreter lock, so another Python thread may change them meanwhile; it
// checks every id as it reads it, and refuses edges that changed between its
// passes (ValueError). Other ids go through one checked conversion into
// `converted`.
EdgeArray edges_of(const py::array& first, const py::object& second, NodeId n, std::vector<std::int32_t>& converted) {
    const auto [u, v] = columns_of(first, second);
    const auto count = static_cast<std::size_t>(u.shape(0));
    if (second.is_none() && readable_in_place(first)) {
        const auto* ids = static_cast<const std::int32_t*>(first.data());
        return EdgeArray(ids, ids + 1, count, 2);
    }
    if (!second.is_none() && readable_in_place(u) && readable_in_place(v))
        return EdgeArray(static_cast<const std::int32_t*>(u.data()), static_cast<const std::int32_t*>(v.data()), count,
                         1);
    converted = ids_of(u, v, n);
    return EdgeArray(converted.data(), converted.data() + 1, count, 2);
}

class Model {
public:
    // The caller's arrays (first, second) stay referenced by this call while
    // construction reads them in place.
    Model(std::int64_t node_count, const py::array& first, const py::object& second, Threads threads,
          const py::object& on_progress) {
        const Parallelism parallelism = parallelism_for(threads);
        if (node_count < 0 || node_count > std::numeric_limits<NodeId>::max())
            throw py::value_error("the node count must lie in 0 .. 2147483647, not " + std::to_string(node_count));
        const auto n = static_cast<NodeId>(node_count);
        std::vector<std::int32_t> converted;
        const EdgeArray edges = edges_of(first, second, n, converted);
        report(on_progress, 0.0);
        SignalCheck check_signals(on_progress);
        {
            py::gil_scoped_release unlocked;
            model_ = std::make_unique<const ZYRT_Core>(
                n, edges, [&check_signals](double share_done) { check_signals(share_done); }, parallelism);
        }
        report(on_progress, 1.0);
    }

    // (node ids in the detector's order, community of every node id), as
    // int32 arrays: the items, in order, of _zyrt_core's fit_predict dict.
    py::tuple detect(std::int32_t max_iter, Threads threads) const {
        const Parallelism parallelism = parallelism_for(threads);
        CommunityArrays result;
        SignalCheck check_signals;
        {
            py::gil_scoped_release unlocked;
            result = model_->fit_predict_arrays(max_iter, [&check_signals] { check_signals(); }, parallelism);
        }
        return py::make_tuple(owning_array(std::move(result.walk_order)), owning_array(std::move(result.community)));
    }

    // (inside, degree): modularity's counts per community for community[v]
    // of every node v, taken from the model's lists: what community_counts
    // gives from the edges the model was built from.
    py::tuple community_counts(const py::handle& community_source, Threads threads) const {
        const auto community = array_of<std::int32_t>(community_source, "community");
        if (community.ndim() != 1 || community.shape(0) != model_->node_count)
            throw py::value_error("community must be a 1-D array of " + std::to_string(model_->node_count) +
                                  " community numbers, one per node");
        CommunityCounts counts;
        {
            py::gil_scoped_release unlocked;
            counts = count_by_community(model_->neighbors, community.data(), threads.count);
        }
        return py::make_tuple(owning_array(std::move(counts.inside)), owning_array(std::move(counts.degree)));
    }

    std::int32_t node_count() const { return model_->node_count; }
    std::int32_t edge_count() const { return model_->edge_count; }
    std::size_t model_bytes() const { return model_->model_bytes(); }

private:
    std::unique_ptr<const ZYRT_Core> model_;
};

}  // namespace

void bind_model(py::module_& module) {
    py::class_<Model>(module, "Model")
        .def(
            "__init__",
            [](py::detail::value_and_holder& slot, std::int64_t node_count, const py::array& first,
               const py::object& second, Threads threads, const py::object& on_progress) {
                if (slot.holder_constructed()) return;  // built once, never again
                hand_over(slot, std::make_unique<Model>(node_count, first, second, threads, on_progress));
            },
            py::detail::is_new_style_constructor(), entry(), py::arg("node_count"), py::arg("first"),
            py::arg("second") = py::none(), py::kw_only(), py::arg("threads") = 1, py::arg("on_progress") = py::none())
        .def(
            "detect",
            [](Built<Model> self, std::int32_t max_iter, Threads threads) { return self->detect(max_iter, threads); },
            entry(), py::arg("max_iter"), py::kw_only(), py::arg("threads") = 1)
        .def(
            "community_counts",
            [](Built<Model> self, const py::handle& community, Threads threads) {
                return self->community_counts(community, threads);
            },
            entry(), py::arg("community"), py::kw_only(), py::arg("threads") = 1,
            "(inside, degree): per community, the edges with both ends in it, and the edge ends at its nodes.")
        .def_property_readonly("node_count", [](Built<Model> self) { return self->node_count(); })
        .def_property_readonly("edge_count", [](Built<Model> self) { return self->edge_count(); })
        .def_property_readonly("model_bytes", [](Built<Model> self) { return self->model_bytes(); });
}

}  // namespace zyrt::binding
