#pragma once

// Helpers shared by the parts of zyrt._native: arrays that own native
// memory, text labels to and from str, and checks for Ctrl-C (which also
// pass on a stage's progress). The rules of every entry point are in
// entry.hpp.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "read_graph.hpp"
#include "text_labels.hpp"

namespace zyrt::binding {

// A numpy array over a native vector's memory, without a copy: the array
// owns the vector from now on.
template <typename T>
pybind11::array_t<T> owning_array(std::vector<T>&& values, std::vector<pybind11::ssize_t> shape) {
    auto held = std::make_unique<std::vector<T>>(std::move(values));
    T* const data = held->data();
    pybind11::capsule owner(held.get(), [](void* p) { delete static_cast<std::vector<T>*>(p); });
    held.release();  // the capsule owns it now
    return pybind11::array_t<T>(std::move(shape), data, owner);
}

template <typename T>
pybind11::array_t<T> owning_array(std::vector<T>&& values) {
    const auto size = static_cast<pybind11::ssize_t>(values.size());
    return owning_array(std::move(values), {size});
}

// A numpy array of the given shape over an array from the readers, without a copy.
template <typename T>
pybind11::array_t<T> owning_array(io::MallocArray<T> values, std::vector<pybind11::ssize_t> shape) {
    T* const raw = values.data.get();
    pybind11::capsule owner(raw, [](void* p) { std::free(p); });
    static_cast<void>(values.data.release());  // the capsule owns it now
    return pybind11::array_t<T>(std::move(shape), raw, owner);
}

template <typename T>
pybind11::array_t<T> owning_array(io::MallocArray<T> values) {
    const auto size = static_cast<pybind11::ssize_t>(values.size);
    return owning_array(std::move(values), {size});
}

// A label as str (labels are UTF-8).
inline pybind11::str decoded(std::string_view label) {
    PyObject* text = PyUnicode_DecodeUTF8(label.data(), static_cast<pybind11::ssize_t>(label.size()), "strict");
    if (text == nullptr) throw pybind11::error_already_set();
    return pybind11::reinterpret_steal<pybind11::str>(text);
}

// Text labels from a list of str (TypeError for any other item).
inline io::TextLabels text_labels_of(const pybind11::list& strings) {
    namespace py = pybind11;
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

// Raises a pending KeyboardInterrupt (or whatever a signal handler raised)
// as error_already_set. Takes the interpreter lock for the check.
inline void check_signals() {
    pybind11::gil_scoped_acquire locked;
    if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
}

// check_signals for a long native stage that runs without the interpreter
// lock and calls this often: the lock is asked for at most every 50 ms, so
// that other Python threads are not held up, and Ctrl-C still stops the
// stage within a fraction of a second. Given a progress callback (None for
// none), a stage that knows its share done passes it on at the same pace.
class SignalCheck {
public:
    SignalCheck() = default;
    explicit SignalCheck(const pybind11::object& on_progress) : on_progress_(&on_progress) {}

    void operator()() {
        if (due()) check_signals();
    }

    void operator()(double share_done) {
        if (!due()) return;
        pybind11::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
        if (on_progress_ != nullptr && !on_progress_->is_none()) (*on_progress_)(share_done);
    }

private:
    bool due() {
        const auto now = std::chrono::steady_clock::now();
        if (now < due_) return false;
        due_ = now + std::chrono::milliseconds(50);
        return true;
    }

    const pybind11::object* on_progress_ = nullptr;
    std::chrono::steady_clock::time_point due_ = std::chrono::steady_clock::now();
};

}  // namespace zyrt::binding
