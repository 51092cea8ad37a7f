// Reading: graph files (edge lists, Matrix Market, METIS) read from a buffer
// of bytes into id arrays and a table of labels, and the edges' weights as
// float64 values when asked for. The interpreter lock is
// released while reading.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bindings.hpp"
#include "built_instance.hpp"
#include "edge_list_reader.hpp"
#include "entry.hpp"
#include "mapped_input_guard.hpp"
#include "matrix_market_reader.hpp"
#include "metis_reader.hpp"
#include "python_support.hpp"
#include "read_graph.hpp"
#include "text_checks.hpp"

namespace py = pybind11;

namespace zyrt::binding {

namespace {

// A readable contiguous buffer of bytes, held (and so kept unchanged: a
// bytearray cannot be resized nor an mmap closed meanwhile) while in scope.
class HeldBytes {
public:
    explicit HeldBytes(const py::object& source) {
        if (PyObject_GetBuffer(source.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    }
    ~HeldBytes() { PyBuffer_Release(&view_); }
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    std::string_view bytes() const {
        return {static_cast<const char*>(view_.buf), static_cast<std::size_t>(view_.len)};
    }

private:
    Py_buffer view_{};
};

// A guard over a mapped file's memory while it is read (see
// mapped_input_guard.hpp), for the with-statement of the code that reads it.
class MappedInput {
public:
    explicit MappedInput(const py::object& mapped) {
        const HeldBytes held(mapped);  // only for its address: the guard keeps no hold on it
        const std::string_view bytes = held.bytes();
        guard_ = std::make_unique<io::MappedInputGuard>(bytes.data(), bytes.size());
    }
    bool changed() const { return changed_ || (guard_ && guard_->changed()); }
    // Ends the guard, before the mapping is closed; changed stays as it was.
    void close() {
        changed_ = changed();
        guard_.reset();
    }

private:
    std::unique_ptr<io::MappedInputGuard> guard_;
    bool changed_ = false;
};

py::object span_or_none(const std::optional<io::Span>& span) {
    if (!span) return py::none();
    return py::make_tuple(span->begin, span->end);
}

// The reader's result for Python: edges as an (m, 2) int32 array, labels as
// an int64 array or a TextLabels table, and the flags.
py::dict to_python(io::ReadGraph graph) {
    py::dict result;
    const auto edge_count = static_cast<py::ssize_t>(graph.edge_count());
    result["edges"] = owning_array(std::move(graph.edges), {edge_count, 2});
    if (graph.label_kind == io::LabelKind::integer)
        result["labels"] = owning_array(std::move(graph.integer_labels));
    else
        result["labels"] = py::cast(std::move(graph.text_labels));
    result["has_extra_columns"] = graph.has_extra_columns;
    result["header"] = span_or_none(graph.header);
    result["possible_header"] = span_or_none(graph.possible_header);
    result["asymmetric"] = graph.asymmetric;
    result["weights"] = graph.weights ? py::object(owning_array(std::move(*graph.weights))) : py::none();
    return result;
}

io::ReadLimits limits_of(std::uint64_t max_nodes, std::uint64_t max_edges) {
    io::ReadLimits limits;
    limits.max_nodes = max_nodes;
    limits.max_edges = max_edges;
    return limits;
}

template <typename Read>
py::dict read_bytes(const py::object& source, Read read) {
    const HeldBytes held(source);
    io::ReadGraph graph;
    {
        py::gil_scoped_release unlocked;
        graph = read(held.bytes());
    }
    return to_python(std::move(graph));
}

}  // namespace

void bind_reading(py::module_& module) {
    py::class_<MappedInput>(module, "MappedInput",
                            "A guard over a mapped file while it is read: a read past the end of a file truncated "
                            "meanwhile finds zeros instead of ending the process, and changed says so.")
        .def(
            "__init__",
            [](py::detail::value_and_holder& slot, const py::object& mapped) {
                if (slot.holder_constructed()) return;  // built once, never again
                hand_over(slot, std::make_unique<MappedInput>(mapped));
            },
            py::detail::is_new_style_constructor(), entry(), py::arg("mapped"))
        .def_property_readonly("changed", [](Built<MappedInput> self) { return self->changed(); })
        .def(
            "close", [](Built<MappedInput> self) { self->close(); },
            "Ends the guard; call it before the mapping is closed.");

    module.def(
        "read_edge_list",
        [](const py::object& data, const py::object& header, bool weights, Threads threads, std::size_t min_block_bytes,
           std::uint64_t max_nodes, std::uint64_t max_edges) {
            io::EdgeListOptions options;
            if (!header.is_none()) options.header = header.cast<bool>();
            options.weights = weights;
            options.threads = threads.count;
            options.min_block_bytes = min_block_bytes;
            options.limits = limits_of(max_nodes, max_edges);
            return read_bytes(data, [&](std::string_view bytes) { return io::read_edge_list(bytes, options); });
        },
        entry(), py::arg("data"), py::kw_only(), py::arg("header") = py::none(), py::arg("weights") = false,
        py::arg("threads") = 1, py::arg("min_block_bytes") = std::size_t{1} << 20,
        py::arg("max_nodes") = io::ReadLimits{}.max_nodes, py::arg("max_edges") = io::ReadLimits{}.max_edges);
    module.def(
        "read_matrix_market",
        [](const py::object& data, bool weights, std::uint64_t max_nodes, std::uint64_t max_edges) {
            const io::ReadLimits limits = limits_of(max_nodes, max_edges);
            return read_bytes(data,
                              [&](std::string_view bytes) { return io::read_matrix_market(bytes, limits, weights); });
        },
        entry(), py::arg("data"), py::kw_only(), py::arg("weights") = false,
        py::arg("max_nodes") = io::ReadLimits{}.max_nodes, py::arg("max_edges") = io::ReadLimits{}.max_edges);
    module.def(
        "read_metis",
        [](const py::object& data, bool weights, std::uint64_t max_nodes, std::uint64_t max_edges) {
            const io::ReadLimits limits = limits_of(max_nodes, max_edges);
            return read_bytes(data, [&](std::string_view bytes) { return io::read_metis(bytes, limits, weights); });
        },
        entry(), py::arg("data"), py::kw_only(), py::arg("weights") = false,
        py::arg("max_nodes") = io::ReadLimits{}.max_nodes, py::arg("max_edges") = io::ReadLimits{}.max_edges);
    module.def(
        "check_text",
        [](const py::object& data) {
            const HeldBytes held(data);
            py::gil_scoped_release unlocked;
            io::check_text(held.bytes(), 1);
        },
        entry(), py::arg("data"),
        "Raises ReadError for data that is not UTF-8 text: a UTF-16 or UTF-32 byte order mark, or a NUL byte.");
    module.def("check_declared_nodes", &io::check_declared_nodes, entry(), py::arg("nodes"), py::arg("input_bytes"),
               py::arg("line"), py::arg("nodes_word"),
               "Raises ReadError when line `line` of an input of input_bytes bytes declares more nodes than it can "
               "justify.");
}

}  // namespace zyrt::binding
