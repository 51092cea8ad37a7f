#pragma once

// The one way into zyrt._native: the rules that every function and method of
// the module follows, each written here once.
// - It is bound with `entry()`, a call guard that prepares this thread's
//   exception state before the work allocates (see exception_state.hpp).
// - A thread count is taken as Threads: a Python int of 1 or more; 0 and
//   negative counts are refused with ValueError, never clamped.
// - Its arrays are taken with array_of: the wrong dtype is a TypeError, the
//   wrong shape (checked by the caller) a ValueError.
// - Its failures are left to the one translator that translate_errors sets
//   up: io::ReadError becomes ReadError, whose fields say what went wrong
//   (Python words the message); NotEnoughMemory (memory_budget.hpp) becomes
//   zyrt._impl.errors.NotEnoughMemory, a MemoryError that says what was needed and
//   what there was (in this module only: _zyrt_core raises MemoryError);
//   std::system_error becomes the OSError of its errno. pybind11 translates
//   the standard exceptions: invalid_argument and length_error become
//   ValueError, out_of_range IndexError, bad_alloc MemoryError.
// - A method of a class that holds native state takes its self as Built<T>
//   (built_instance.hpp).

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

#include "exception_state.hpp"

namespace zyrt::binding {

struct EntryState {
    EntryState() { prepare_exception_state(); }
};

inline pybind11::call_guard<EntryState> entry() { return {}; }

// A thread count, checked on conversion.
struct Threads {
    unsigned count = 1;
};

// Registers ReadError in the module and the translation of native failures.
void translate_errors(pybind11::module_& module);

// source as a C-order array of T: converted when numpy casts to T safely
// (int32 to int64, say, but not the reverse); otherwise TypeError, naming
// what (such as "the communities") and what it is instead.
template <typename T>
pybind11::array_t<T, pybind11::array::c_style> array_of(pybind11::handle source, const std::string& what) {
    namespace py = pybind11;
    auto array = py::array_t<T, py::array::c_style>::ensure(source);
    if (!array) {
        const py::object found = py::isinstance<py::array>(source)
                                     ? py::object(source.attr("dtype"))
                                     : py::object(py::type::handle_of(source).attr("__name__"));
        throw py::type_error(what + " must be an array of " + std::string(py::str(py::dtype::of<T>())) + ", not " +
                             std::string(py::str(found)));
    }
    return array;
}

}  // namespace zyrt::binding

namespace pybind11::detail {

template <>
struct type_caster<zyrt::binding::Threads> {
    PYBIND11_TYPE_CASTER(zyrt::binding::Threads, const_name("int"));

    bool load(handle source, bool convert) {
        make_caster<int> count;
        if (!count.load(source, convert)) return false;
        const int threads = static_cast<int>(count);
        if (threads < 1) throw value_error("threads must be at least 1, not " + std::to_string(threads));
        value.count = static_cast<unsigned>(threads);
        return true;
    }

    static handle cast(const zyrt::binding::Threads& threads, return_value_policy, handle) {
        return PyLong_FromUnsignedLong(threads.count);
    }
};

}  // namespace pybind11::detail
