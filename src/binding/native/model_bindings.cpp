// Model: a graph model built from arrays of node ids, and detection on it
// with the result as arrays.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bindings.hpp"
#include "zyrt_core.hpp"

namespace py = pybind11;

namespace zyrt::binding {

namespace {

// The i-th value of a 1-D view of any integer type, widened to 64 bits.
template <typename T>
std::int64_t widened(const py::array& column, py::ssize_t i) {
    const auto* base = static_cast<const char*>(column.data());
    return static_cast<std::int64_t>(*reinterpret_cast<const T*>(base + i * column.strides(0)));
}

using Reader = std::int64_t (*)(const py::array&, py::ssize_t);

Reader reader_for(const py::dtype& dtype) {
    if (dtype.kind() == 'i') {
        switch (dtype.itemsize()) {
            case 1: return widened<std::int8_t>;
            case 2: return widened<std::int16_t>;
            case 4: return widened<std::int32_t>;
            case 8: return widened<std::int64_t>;
        }
    } else if (dtype.kind() == 'u') {
        switch (dtype.itemsize()) {
            case 1: return widened<std::uint8_t>;
            case 2: return widened<std::uint16_t>;
            case 4: return widened<std::uint32_t>;
            case 8: return nullptr;  // may exceed int64: checked on its own below
        }
    }
    throw py::type_error("node ids must be an integer array, not " + std::string(py::str(dtype)));
}

[[noreturn]] void refuse_endpoint(std::size_t edge, const std::string& u, const std::string& v, NodeId n) {
    std::string message = "edge " + std::to_string(edge) + " is (" + u + ", " + v + "), but ";
    if (n == 0)
        message += "the graph has no nodes (n = 0)";
    else
        message += "node ids must lie in 0 .. " + std::to_string(n - 1) + " (n = " + std::to_string(n) + ")";
    throw py::value_error(message);
}

// Both columns as one vector of pairs, every id checked against n.
std::vector<Edge> edges_from_columns(const py::array& first, const py::array& second, NodeId n) {
    const py::ssize_t count = first.shape(0);
    std::vector<Edge> edges(static_cast<std::size_t>(count));
    const bool unsigned64 = first.dtype().kind() == 'u' && first.dtype().itemsize() == 8;
    for (py::ssize_t i = 0; i < count; ++i) {
        std::int64_t u = 0, v = 0;
        if (unsigned64) {
            const auto* base_u = static_cast<const char*>(first.data());
            const auto* base_v = static_cast<const char*>(second.data());
            const auto uu = *reinterpret_cast<const std::uint64_t*>(base_u + i * first.strides(0));
            const auto vv = *reinterpret_cast<const std::uint64_t*>(base_v + i * second.strides(0));
            if (uu >= static_cast<std::uint64_t>(n) || vv >= static_cast<std::uint64_t>(n))
                refuse_endpoint(static_cast<std::size_t>(i), std::to_string(uu), std::to_string(vv), n);
            u = static_cast<std::int64_t>(uu);
            v = static_cast<std::int64_t>(vv);
        } else {
            const Reader read = reader_for(first.dtype());
            u = read(first, i);
            v = read(second, i);
            if (u < 0 || u >= n || v < 0 || v >= n)
                refuse_endpoint(static_cast<std::size_t>(i), std::to_string(u), std::to_string(v), n);
        }
        edges[static_cast<std::size_t>(i)] = {static_cast<NodeId>(u), static_cast<NodeId>(v)};
    }
    return edges;
}

// The two columns of an (m, 2) array, or two 1-D arrays of equal length.
std::pair<py::array, py::array> columns_of(const py::array& first, const py::object& second) {
    if (second.is_none()) {
        if (first.ndim() != 2 || first.shape(1) != 2)
            throw py::value_error("an edge array must have shape (m, 2)");
        py::object column = py::module_::import("builtins").attr("slice")(py::none(), py::none(), py::none());
        return {first[py::make_tuple(column, 0)].cast<py::array>(), first[py::make_tuple(column, 1)].cast<py::array>()};
    }
    const auto other = py::array::ensure(second);
    if (!other) throw py::type_error("the second end of the edges must be an array");
    if (first.ndim() != 1 || other.ndim() != 1)
        throw py::value_error("the two ends of the edges must be 1-D arrays");
    if (first.shape(0) != other.shape(0))
        throw py::value_error("the two ends of the edges differ in length: " + std::to_string(first.shape(0)) +
                              " and " + std::to_string(other.shape(0)));
    if (!first.dtype().is(other.dtype()) && !first.dtype().equal(other.dtype()))
        throw py::type_error("the two ends of the edges must have the same dtype");
    return {first, other};
}

void check_threads(int threads) {
    if (threads < 1) throw py::value_error("threads must be at least 1, not " + std::to_string(threads));
}

// Tells a progress display how much of a stage is done.
void report(const py::object& on_progress, double fraction) {
    if (!on_progress.is_none()) on_progress(fraction);
}

class Model {
public:
    Model(std::int64_t node_count, const py::array& first, const py::object& second, int threads,
          const py::object& on_progress) {
        check_threads(threads);
        report(on_progress, 0.0);
        if (node_count < 0 || node_count > std::numeric_limits<NodeId>::max())
            throw py::value_error("the node count must lie in 0 .. 2147483647, not " + std::to_string(node_count));
        const auto n = static_cast<NodeId>(node_count);
        const auto [u, v] = columns_of(first, second);
        reader_for(u.dtype());  // refuses non-integer arrays before anything is read
        std::vector<Edge> edges = edges_from_columns(u, v, n);
        {
            py::gil_scoped_release unlocked;
            model_ = std::make_unique<ZYRT_Core>(n, edges);
        }
        report(on_progress, 1.0);
    }

    // (node ids in the detector's order, community of every node id, as int32 arrays)
    py::tuple detect(std::int32_t max_iter, int threads) const {
        check_threads(threads);
        CommunityMap result;
        {
            py::gil_scoped_release unlocked;
            result = model_->fit_predict(max_iter);
        }
        const auto n = static_cast<py::ssize_t>(model_->node_count);
        py::array_t<std::int32_t> order(n);
        py::array_t<std::int32_t> community(n);
        auto order_at = order.mutable_unchecked<1>();
        auto community_at = community.mutable_unchecked<1>();
        py::ssize_t position = 0;
        for (const auto& [node, number] : result) {
            order_at(position++) = node;
            community_at(node) = number;
        }
        return py::make_tuple(order, community);
    }

    std::int32_t node_count() const { return model_->node_count; }
    std::int32_t edge_count() const { return model_->edge_count; }

private:
    std::unique_ptr<const ZYRT_Core> model_;
};

}  // namespace

void bind_model(py::module_& module) {
    py::class_<Model>(module, "Model")
        .def(py::init<std::int64_t, const py::array&, const py::object&, int, const py::object&>(),
             py::arg("node_count"), py::arg("first"), py::arg("second") = py::none(), py::kw_only(),
             py::arg("threads") = 1, py::arg("on_progress") = py::none())
        .def("detect", &Model::detect, py::arg("max_iter"), py::kw_only(), py::arg("threads") = 1)
        .def_property_readonly("node_count", &Model::node_count)
        .def_property_readonly("edge_count", &Model::edge_count);
}

}  // namespace zyrt::binding
