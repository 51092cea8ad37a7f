#pragma once

// The guard on every class that holds native state, in both modules.
//
// pybind11 hands a method of an instance made by __new__ alone (or whose
// __init__ threw) a pointer to uninitialised memory. A method that takes its
// self as Built<T>, and a function that looks an argument up with built<T>,
// refuses such an instance with ValueError instead. hand_over gives an
// instance what its __init__ made, unless another __init__ of the same
// instance completed first.

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "exception_state.hpp"

namespace zyrt::binding {

// The T that source holds, or nullptr when source is no T. ValueError when
// it is a T whose __init__ did not complete.
template <typename T>
T* built(pybind11::handle source) {
    namespace py = pybind11;
    if (!py::isinstance<T>(source)) return nullptr;
    auto* const instance = reinterpret_cast<py::detail::instance*>(source.ptr());
    const py::detail::value_and_holder slot = instance->get_value_and_holder(py::detail::get_type_info(typeid(T)));
    if (!slot.holder_constructed()) {
        const std::string name = py::str(py::type::handle_of<T>().attr("__name__"));
        throw py::value_error(name + " instance is uninitialized: its __init__ did not complete");
    }
    return slot.template value_ptr<T>();
}

// A method's self, converted through built<T>.
template <typename T>
struct Built {
    T* instance = nullptr;
    T* operator->() const { return instance; }
    T& operator*() const { return *instance; }
};

// What py::init does, except when another __init__ of this instance has
// completed meanwhile (converting the arguments runs Python code, and so may
// building without the interpreter lock): then that one's T stays, and this
// call does nothing, as any later __init__ does. No Python code runs between
// the check and the hand-over.
template <typename T>
void hand_over(pybind11::detail::value_and_holder& slot, std::unique_ptr<T> made) {
    if (slot.holder_constructed()) return;
    slot.value_ptr() = made.get();
    try {
        slot.type->init_instance(slot.inst, nullptr);
    } catch (...) {
        slot.value_ptr() = nullptr;
        throw;
    }
    static_cast<void>(made.release());  // the holder owns it now
}

}  // namespace zyrt::binding

namespace pybind11::detail {

template <typename T>
struct type_caster<zyrt::binding::Built<T>> {
    PYBIND11_TYPE_CASTER(zyrt::binding::Built<T>, type_caster_base<T>::name);

    bool load(handle source, bool /*convert*/) {
        zyrt::prepare_exception_state();  // before the method allocates, in this thread
        value.instance = zyrt::binding::built<T>(source);
        return value.instance != nullptr;
    }
};

}  // namespace pybind11::detail
