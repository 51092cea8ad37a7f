// Labels: the native table of text labels that the readers give (and the
// row writer takes), and dense ids by first appearance for an array of
// integer labels, numbered on threads without a Python object per label.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bindings.hpp"
#include "built_instance.hpp"
#include "entry.hpp"
#include "label_numbering.hpp"
#include "python_support.hpp"
#include "row_writer.hpp"
#include "text_labels.hpp"

namespace py = pybind11;

namespace zyrt::binding {

namespace {

// Takes the index as Python does: a negative one counts from the end, so with 5 labels -1 gives 4,
// while -6 stays negative after the shift and raises IndexError, as 5 does.
std::size_t checked_index(const io::TextLabels& labels, py::ssize_t index) {
    const auto size = static_cast<py::ssize_t>(labels.size());
    if (index < 0) index += size;
    if (index < 0 || index >= size) throw py::index_error("label index out of range");
    return static_cast<std::size_t>(index);
}

// The list is made at its full length and each slot is then filled once with PyList_SET_ITEM,
// which takes over the reference released from the str.
py::list as_list(const io::TextLabels& labels) {
    py::list list(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        py::str label = decoded(labels[i]);
        PyList_SET_ITEM(list.ptr(), static_cast<py::ssize_t>(i), label.release().ptr());
    }
    return list;
}

// The shape is copied while the interpreter lock is held, and the numbering then runs without it
// on threads.count threads. The ids come back in the caller's shape and the distinct labels as a
// 1-D array.
template <typename Label>
py::tuple numbered_ids(const py::array_t<Label, py::array::c_style>& labels, Threads threads, std::uint64_t max_nodes) {
    std::vector<py::ssize_t> shape(labels.shape(), labels.shape() + labels.ndim());
    io::NumberedLabels numbered;
    {
        py::gil_scoped_release unlocked;
        numbered = io::number_by_first_appearance(labels.data(), static_cast<std::size_t>(labels.size()), threads.count,
                                                  max_nodes);
    }
    return py::make_tuple(owning_array(std::move(numbered.ids), std::move(shape)),
                          owning_array(std::move(numbered.labels)));
}

// int32 labels in C order are numbered where they are, without a copy as
// large as the caller's array; others through one conversion to int64.
py::tuple first_appearance_ids(const py::handle& source, Threads threads, std::uint64_t max_nodes) {
    using Int32Array = py::array_t<std::int32_t, py::array::c_style>;
    // This check passes only for an array that is already int32 in C order, so the cast shares it.
    // Anything else, such as an int32 view that is not in C order, goes through array_of, which
    // raises TypeError when numpy cannot cast it to int64 safely.
    if (py::isinstance<Int32Array>(source)) return numbered_ids(source.cast<Int32Array>(), threads, max_nodes);
    return numbered_ids(array_of<std::int64_t>(source, "labels"), threads, max_nodes);
}

}  // namespace

void bind_labels(py::module_& module) {
    py::class_<io::TextLabels>(module, "TextLabels", "Text labels kept in one native table; label i is self[i], a str.")
        .def(
            "__init__",
            [](py::detail::value_and_holder& slot, const py::list& labels) {
                // The list is turned into the native table before hand_over, which leaves an
                // instance whose __init__ already completed as it was.
                hand_over(slot, std::make_unique<io::TextLabels>(text_labels_of(labels)));
            },
            py::detail::is_new_style_constructor(), entry(), py::arg("labels"))
        .def("__len__", [](Built<io::TextLabels> self) { return self->size(); })
        .def("__getitem__", [](Built<io::TextLabels> self,
                               py::ssize_t index) { return decoded((*self)[checked_index(*self, index)]); })
        .def(
            "tolist", [](Built<io::TextLabels> self) { return as_list(*self); }, "All labels as a list of str.")
        .def(
            "first_unfit_for_tsv",
            [](Built<io::TextLabels> self) -> py::object {
                // When no label holds a tab or a line end, found is empty and None is returned.
                const auto found = io::first_label_unfit_for_tsv(*self);
                return found ? py::object(py::int_(*found)) : py::object(py::none());
            },
            "The index of the first label holding a tab or a line end, or None.");

    // threads and max_nodes can only be given by keyword, and threads goes through Threads, so 0
    // is a ValueError. max_nodes defaults to the largest int32.
    module.def("first_appearance_ids", &first_appearance_ids, entry(), py::arg("labels"), py::kw_only(),
               py::arg("threads") = 1, py::arg("max_nodes") = std::uint64_t{2147483647},
               "(ids, distinct): ids[...] numbers labels[...] 0, 1, ... in order of first appearance (in C order), "
               "and distinct[id] is the label with that id.");
}

}  // namespace zyrt::binding
