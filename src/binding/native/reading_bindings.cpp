// Reading: graph files (edge lists, Matrix Market, METIS) read from a buffer
// of bytes into id arrays and a table of labels, and the result rows written
// from arrays. The interpreter lock is released while reading and while the
// rows are formatted and written.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bindings.hpp"
#include "edge_list_reader.hpp"
#include "mapped_input_guard.hpp"
#include "matrix_market_reader.hpp"
#include "metis_reader.hpp"
#include "python_support.hpp"
#include "read_graph.hpp"
#include "row_writer.hpp"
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

py::array_t<std::int32_t> owning_array(io::IdArray ids, std::vector<py::ssize_t> shape) {
    std::int32_t* const raw = ids.data.get();
    py::capsule owner(raw, [](void* p) { std::free(p); });
    ids.data.release();  // the capsule owns it now
    return py::array_t<std::int32_t>(std::move(shape), raw, owner);
}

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
        result["labels"] = zyrt::binding::owning_array(std::move(graph.integer_labels));
    else
        result["labels"] = py::cast(std::move(graph.text_labels));
    result["has_extra_columns"] = graph.has_extra_columns;
    result["header"] = span_or_none(graph.header);
    result["possible_header"] = span_or_none(graph.possible_header);
    result["asymmetric"] = graph.asymmetric;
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

py::str decoded(std::string_view label) {
    PyObject* text = PyUnicode_DecodeUTF8(label.data(), static_cast<py::ssize_t>(label.size()), "strict");
    if (text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

std::size_t checked_index(const io::TextLabels& labels, py::ssize_t index) {
    const auto size = static_cast<py::ssize_t>(labels.size());
    if (index < 0) index += size;
    if (index < 0 || index >= size) throw py::index_error("label index out of range");
    return static_cast<std::size_t>(index);
}

py::str label_at(const io::TextLabels& labels, py::ssize_t index) {
    return decoded(labels[checked_index(labels, index)]);
}

py::list as_list(const io::TextLabels& labels) {
    py::list list(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        py::str label = decoded(labels[i]);
        PyList_SET_ITEM(list.ptr(), static_cast<py::ssize_t>(i), label.release().ptr());
    }
    return list;
}

// Text labels from a list of str, for rows whose labels live in Python.
io::TextLabels from_strings(const py::list& strings) {
    io::TextLabels labels;
    for (const py::handle item : strings) {
        if (!PyUnicode_Check(item.ptr()))
            throw py::type_error("labels must be str, not " +
                                 std::string(py::str(py::type::handle_of(item).attr("__name__"))));
        py::ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(item.ptr(), &size);
        if (utf8 == nullptr) throw py::error_already_set();
        labels.push_back(std::string_view(utf8, static_cast<std::size_t>(size)));
    }
    return labels;
}

py::array_t<std::int64_t> integer_array(const py::handle& source, const char* what) {
    const auto array = py::array::ensure(source);
    if (!array || (array.dtype().kind() != 'i' && array.dtype().kind() != 'u') || array.ndim() != 1)
        throw py::type_error(std::string(what) + " must be a 1-D integer array");
    return py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(array);
}

io::RowFormat row_format(const std::string& name) {
    if (name == "tsv") return io::RowFormat::tsv;
    if (name == "csv") return io::RowFormat::csv;
    if (name == "json") return io::RowFormat::json;
    throw py::value_error("the row format must be tsv, csv or json, not " + name);
}

[[noreturn]] void raise_from_errno() {
    py::gil_scoped_acquire locked;
    PyErr_SetFromErrno(PyExc_OSError);
    throw py::error_already_set();
}

// Writes all of bytes to the descriptor, without the interpreter lock (taken
// only to check for signals and to raise): waits when the descriptor is
// non-blocking and full, and goes on after an interrupted write.
void write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (errno == EINTR) {
            check_signals();
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready{descriptor, POLLOUT, 0};
            ::poll(&ready, 1, -1);
        } else {
            raise_from_errno();
        }
    }
    check_signals();
}

// Writes all of bytes to a binary stream, through its write method.
void write_to_stream(const py::object& stream, std::string_view bytes) {
    py::gil_scoped_acquire locked;
    while (!bytes.empty()) {
        const py::object written = stream.attr("write")(py::bytes(bytes.data(), bytes.size()));
        if (written.is_none()) {
            PyErr_SetString(PyExc_BlockingIOError, "the stream took no bytes (it is non-blocking)");
            throw py::error_already_set();
        }
        const auto count = written.cast<py::ssize_t>();
        if (count <= 0 || static_cast<std::size_t>(count) > bytes.size())
            throw py::value_error("the stream's write returned " + std::to_string(count));
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

void write_rows(const py::object& target, const std::string& format, const py::handle& order,
                const py::handle& community, const py::object& labels) {
    const io::RowFormat row_format_chosen = row_format(format);
    const auto order_array = integer_array(order, "the node order");
    const auto community_array = integer_array(community, "the communities");

    io::Rows rows;
    rows.order = order_array.data();
    rows.count = static_cast<std::size_t>(order_array.size());
    rows.community = community_array.data();
    rows.community_size = static_cast<std::size_t>(community_array.size());

    io::TextLabels from_list;
    py::array_t<std::int64_t> integer_labels;
    if (py::isinstance<io::TextLabels>(labels)) {
        rows.labels.text = &labels.cast<const io::TextLabels&>();
        rows.label_count = rows.labels.text->size();
    } else if (py::isinstance<py::list>(labels)) {
        from_list = from_strings(labels.cast<py::list>());
        rows.labels.text = &from_list;
        rows.label_count = from_list.size();
    } else {
        integer_labels = integer_array(labels, "labels");
        rows.labels.integers = integer_labels.data();
        rows.label_count = static_cast<std::size_t>(integer_labels.size());
    }

    std::function<void(std::string_view)> sink;
    if (py::isinstance<py::int_>(target)) {
        const int descriptor = target.cast<int>();
        sink = [descriptor](std::string_view bytes) { write_all(descriptor, bytes); };
    } else {
        sink = [&target](std::string_view bytes) { write_to_stream(target, bytes); };
    }
    py::gil_scoped_release unlocked;
    io::write_rows(row_format_chosen, rows, sink);
}

}  // namespace

void bind_reading(py::module_& module) {
    py::class_<io::TextLabels>(module, "TextLabels", "Text labels kept in one native table; label i is self[i], a str.")
        .def(py::init([](const py::list& labels) { return from_strings(labels); }), py::arg("labels"))
        .def("__len__", &io::TextLabels::size)
        .def("__getitem__", &label_at)
        .def("tolist", &as_list, "All labels as a list of str.")
        .def(
            "first_unfit_for_tsv",
            [](const io::TextLabels& labels) -> py::object {
                const auto found = io::first_label_unfit_for_tsv(labels);
                return found ? py::object(py::int_(*found)) : py::object(py::none());
            },
            "The index of the first label holding a tab or a line end, or None.");

    py::class_<MappedInput>(module, "MappedInput",
                            "A guard over a mapped file while it is read: a read past the end of a file truncated "
                            "meanwhile finds zeros instead of ending the process, and changed says so.")
        .def(py::init<const py::object&>(), py::arg("mapped"))
        .def_property_readonly("changed", &MappedInput::changed)
        .def("close", &MappedInput::close, "Ends the guard; call it before the mapping is closed.");

    // Raised with the arguments (message, shown, begin, end): the text that
    // follows the input's name, and how to show the input's bytes
    // [begin, end) after it: None, "text" or "bytes".
    static py::handle read_error = py::exception<io::ReadError>(module, "ReadError", PyExc_ValueError).release();
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const io::ReadError& error) {
            static constexpr const char* shown_names[] = {nullptr, "text", "bytes"};
            const char* const shown = shown_names[static_cast<int>(error.shown)];
            const py::object args =
                py::make_tuple(error.what(), shown ? py::object(py::str(shown)) : py::object(py::none()),
                               error.shown_begin, error.shown_end);
            PyErr_SetObject(read_error.ptr(), args.ptr());
        }
    });

    module.def(
        "read_edge_list",
        [](const py::object& data, const py::object& header, unsigned threads, std::size_t min_block_bytes,
           std::uint64_t max_nodes, std::uint64_t max_edges) {
            io::EdgeListOptions options;
            if (!header.is_none()) options.header = header.cast<bool>();
            options.threads = threads;
            options.min_block_bytes = min_block_bytes;
            options.limits = limits_of(max_nodes, max_edges);
            return read_bytes(data, [&](std::string_view bytes) { return io::read_edge_list(bytes, options); });
        },
        py::arg("data"), py::kw_only(), py::arg("header") = py::none(), py::arg("threads") = 1,
        py::arg("min_block_bytes") = std::size_t{1} << 20, py::arg("max_nodes") = io::ReadLimits{}.max_nodes,
        py::arg("max_edges") = io::ReadLimits{}.max_edges);
    module.def(
        "read_matrix_market",
        [](const py::object& data, std::uint64_t max_nodes, std::uint64_t max_edges) {
            const io::ReadLimits limits = limits_of(max_nodes, max_edges);
            return read_bytes(data, [&](std::string_view bytes) { return io::read_matrix_market(bytes, limits); });
        },
        py::arg("data"), py::kw_only(), py::arg("max_nodes") = io::ReadLimits{}.max_nodes,
        py::arg("max_edges") = io::ReadLimits{}.max_edges);
    module.def(
        "read_metis",
        [](const py::object& data, std::uint64_t max_nodes, std::uint64_t max_edges) {
            const io::ReadLimits limits = limits_of(max_nodes, max_edges);
            return read_bytes(data, [&](std::string_view bytes) { return io::read_metis(bytes, limits); });
        },
        py::arg("data"), py::kw_only(), py::arg("max_nodes") = io::ReadLimits{}.max_nodes,
        py::arg("max_edges") = io::ReadLimits{}.max_edges);
    module.def(
        "check_text",
        [](const py::object& data) {
            const HeldBytes held(data);
            py::gil_scoped_release unlocked;
            io::check_text(held.bytes(), 1);
        },
        py::arg("data"),
        "Raises ReadError for data that is not UTF-8 text: a UTF-16 or UTF-32 byte order mark, or a NUL byte.");
    module.def(
        "check_declared_nodes",
        [](std::uint64_t nodes, std::size_t input_bytes, std::uint64_t line, const std::string& nodes_word) {
            if (nodes > io::justified_nodes(input_bytes))
                throw io::declared_nodes_error(nodes, input_bytes, line, nodes_word.c_str());
        },
        py::arg("nodes"), py::arg("input_bytes"), py::arg("line"), py::arg("nodes_word"),
        "Raises ReadError when line `line` of an input of input_bytes bytes declares more nodes than it can "
        "justify.");
    module.def(
        "is_matrix_market",
        [](const py::object& data) {
            const HeldBytes held(data);
            return io::is_matrix_market(held.bytes());
        },
        py::arg("data"));
    module.def("write_rows", &write_rows, py::arg("target"), py::arg("format"), py::arg("node_order"),
               py::arg("community"), py::arg("labels"),
               "Writes one row per node of node_order, with its label and community[node], as tsv, csv or json, "
               "to a file descriptor or a binary stream.");
}

}  // namespace zyrt::binding
