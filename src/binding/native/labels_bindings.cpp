// Numbering labels: dense ids by first appearance for an array of integer
// labels, on threads, without a Python object per label.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bindings.hpp"
#include "label_numbering.hpp"
#include "python_support.hpp"

namespace py = pybind11;

namespace zyrt::binding {

namespace {

// int64 only: other integer arrays are widened by the caller, never narrowed here.
using Labels = py::array_t<std::int64_t, py::array::c_style>;

py::tuple first_appearance_ids(const py::handle& source, int threads, std::uint64_t max_nodes) {
    prepare_exception_state();
    const Labels labels = Labels::ensure(source);
    if (!labels) throw py::type_error("labels must be an int64 array");
    if (threads < 1) throw py::value_error("threads must be at least 1, not " + std::to_string(threads));
    std::vector<py::ssize_t> shape(labels.shape(), labels.shape() + labels.ndim());

    io::NumberedLabels numbered;
    try {
        py::gil_scoped_release unlocked;
        numbered = io::number_by_first_appearance(labels.data(), static_cast<std::size_t>(labels.size()),
                                                  static_cast<unsigned>(threads), max_nodes);
    } catch (const io::ReadError& error) {
        std::string message = error.what();
        if (message.rfind(": ", 0) == 0) message.erase(0, 2);
        throw py::value_error(message);
    }
    std::int32_t* const data = numbered.ids.data.release();
    py::capsule owner(data, [](void* p) { std::free(p); });
    py::array_t<std::int32_t> ids(shape, data, owner);
    return py::make_tuple(ids, owning_array(std::move(numbered.labels)));
}

}  // namespace

void bind_labels(py::module_& module) {
    module.def("first_appearance_ids", &first_appearance_ids, py::arg("labels"), py::kw_only(), py::arg("threads") = 1,
               py::arg("max_nodes") = std::uint64_t{2147483647},
               "(ids, distinct): ids[...] numbers labels[...] 0, 1, ... in order of first appearance (in C order), "
               "and distinct[id] is the label with that id.");
}

}  // namespace zyrt::binding
