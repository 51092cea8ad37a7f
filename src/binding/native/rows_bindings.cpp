// Rows: the result rows (row_writer.hpp) written from arrays to a file
// descriptor or a binary stream. The interpreter lock is released while the
// rows are formatted and written to a descriptor.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "bindings.hpp"
#include "built_instance.hpp"
#include "descriptor_output.hpp"
#include "entry.hpp"
#include "python_support.hpp"
#include "row_writer.hpp"

namespace py = pybind11;

namespace zyrt::binding {

namespace {

// Any 1-D integer array, as int64.
py::array_t<std::int64_t> integer_array(const py::handle& source, const char* what) {
    const auto array = py::array::ensure(source);
    if (!array || (array.dtype().kind() != 'i' && array.dtype().kind() != 'u') || array.ndim() != 1)
        throw py::type_error(std::string(what) + " must be a 1-D integer array");
    // Narrows to a C-contiguous int64 array, converting when the dtype or layout differ, so that
    // data() can be read as a flat run of int64 values.
    return py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(array);
}

io::RowFormat row_format(const std::string& name) {
    const auto format = io::row_format_named(name);
    // An unknown name raises ValueError listing the accepted formats.
    if (!format) throw py::value_error("the row format must be " + io::row_format_names() + ", not " + name);
    return *format;
}

// Writes all of bytes to a binary stream, through its write method.
void write_to_stream(const py::object& stream, std::string_view bytes) {
    // This runs from the rows writer while the lock is released, so it takes the lock back for
    // each chunk of bytes.
    py::gil_scoped_acquire locked;
    // A write may take only part of the bytes, so the rest is offered again until none are left.
    while (!bytes.empty()) {
        const py::object written = stream.attr("write")(py::bytes(bytes.data(), bytes.size()));
        // A non-blocking stream returns None when it takes nothing; that is raised as
        // BlockingIOError instead of retried.
        if (written.is_none()) {
            PyErr_SetString(PyExc_BlockingIOError, "the stream took no bytes (it is non-blocking)");
            throw py::error_already_set();
        }
        const auto count = written.cast<py::ssize_t>();
        // A count of zero would loop forever, and one above the size would run past the chunk, so
        // both raise ValueError.
        if (count <= 0 || static_cast<std::size_t>(count) > bytes.size())
            throw py::value_error("the stream's write returned " + std::to_string(count));
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    // Ctrl-C is checked once per chunk, after the whole chunk is written.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

void write_rows(const py::object& target, const std::string& format, const py::handle& order,
                const py::handle& community, const py::object& labels) {
    const io::RowFormat chosen = row_format(format);
    const auto order_array = integer_array(order, "the node order");
    const auto community_array = integer_array(community, "the communities");

    // Rows holds raw pointers into the arrays above, which stay alive until this function returns.
    io::Rows rows;
    rows.order = order_array.data();
    rows.count = static_cast<std::size_t>(order_array.size());
    rows.community = community_array.data();
    rows.community_size = static_cast<std::size_t>(community_array.size());

    // Declared outside the branches so that the pointer set in Rows stays valid through the write
    // below.
    io::TextLabels from_list;
    py::array_t<std::int64_t> integer_labels;
    // The labels are read as a built TextLabels table, then as a list of str, and otherwise as an
    // integer array.
    if (const io::TextLabels* const table = built<io::TextLabels>(labels)) {
        rows.labels.text = table;
        rows.label_count = table->size();
    } else if (py::isinstance<py::list>(labels)) {
        from_list = text_labels_of(labels.cast<py::list>());
        rows.labels.text = &from_list;
        rows.label_count = from_list.size();
    } else {
        integer_labels = integer_array(labels, "labels");
        rows.labels.integers = integer_labels.data();
        rows.label_count = static_cast<std::size_t>(integer_labels.size());
    }

    std::function<void(std::string_view)> sink;
    // An int target is a file descriptor; anything else is treated as a stream with a write
    // method.
    if (py::isinstance<py::int_>(target)) {
        const int descriptor = target.cast<int>();
        sink = [descriptor](std::string_view bytes) {
            io::write_all(descriptor, bytes, check_signals);
            check_signals();
        };
    } else {
        sink = [&target](std::string_view bytes) { write_to_stream(target, bytes); };
    }
    // The descriptor sink runs without the lock, taking it only for signal checks; the stream sink
    // takes it itself.
    py::gil_scoped_release unlocked;
    io::write_rows(chosen, rows, sink);
}

}  // namespace

void bind_rows(py::module_& module) {
    module.def("write_rows", &write_rows, entry(), py::arg("target"), py::arg("format"), py::arg("node_order"),
               py::arg("community"), py::arg("labels"),
               "Writes one row per node of node_order, with its label and community[node], as tsv, csv or json, "
               "to a file descriptor or a binary stream.");
}

}  // namespace zyrt::binding
