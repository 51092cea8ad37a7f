// The _zyrt_core extension module: the class ZYRT_Core, its constructor and
// fit_predict, bound with pybind11's standard facilities.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "exception_state.hpp"
#include "zyrt_core.hpp"

namespace py = pybind11;

// C API entry points that some older CPython 3 releases lack (3.6 is the oldest
// checked). Weak references let the loader map it there anyway, so that the entry
// point runs and refuses the interpreter with the version message, instead of
// the loader failing on an undefined symbol. Under 3.13 they resolve as usual.
#pragma weak PyCMethod_New
#pragma weak PyFrame_GetBack
#pragma weak PyFrame_GetCode
#pragma weak PyIndex_Check
#pragma weak PyInterpreterState_Get
#pragma weak PyInterpreterState_GetDict
#pragma weak PyInterpreterState_Main
#pragma weak PyObject_ClearManagedDict
#pragma weak PyObject_Vectorcall
#pragma weak PyObject_VisitManagedDict
#pragma weak PyThreadState_GetUnchecked
#pragma weak PyThread_tss_create
#pragma weak PyThread_tss_delete
#pragma weak PyThread_tss_get
#pragma weak PyThread_tss_set

namespace {

// The model of an instance whose __init__ completed. pybind11 would hand a
// method of an instance made by __new__ alone (or whose constructor threw) a
// pointer to uninitialised memory, so self is converted through this instead.
struct BuiltModel {
    const zyrt::ZYRT_Core* model = nullptr;
};

}  // namespace

namespace pybind11::detail {

template <>
struct type_caster<BuiltModel> {
    PYBIND11_TYPE_CASTER(BuiltModel, type_caster_base<zyrt::ZYRT_Core>::name);

    bool load(handle source, bool /*convert*/) {
        zyrt::prepare_exception_state();  // before detection allocates, in this thread
        if (!isinstance<zyrt::ZYRT_Core>(source)) return false;
        auto* instance = reinterpret_cast<detail::instance*>(source.ptr());
        const value_and_holder slot = instance->get_value_and_holder(get_type_info(typeid(zyrt::ZYRT_Core)));
        if (!slot.holder_constructed())
            throw value_error("ZYRT_Core instance is uninitialized: its __init__ did not complete");
        value.model = slot.holder<std::unique_ptr<zyrt::ZYRT_Core>>().get();
        return true;
    }
};

// The edge list: the standard sequence conversion, once the thread's
// exception state exists (the vector it fills may not fit).
template <>
struct type_caster<std::vector<zyrt::Edge>> : list_caster<std::vector<zyrt::Edge>, zyrt::Edge> {
    bool load(handle source, bool convert) {
        zyrt::prepare_exception_state();
        return list_caster::load(source, convert);
    }
};

// A result map becomes a dict in its walk order, so the dict's keys keep it.
// The Python error that stops it (memory exhausted) is raised as it is, where
// the standard conversion would turn it into a TypeError.
template <>
struct type_caster<zyrt::CommunityMap> : map_caster<zyrt::CommunityMap, std::int32_t, std::int32_t> {
    static handle cast(const zyrt::CommunityMap& map, return_value_policy, handle) {
        dict result;
        for (const auto [node, community] : map) {
            const auto key = reinterpret_steal<object>(PyLong_FromLong(node));
            if (!key) throw error_already_set();
            const auto value = reinterpret_steal<object>(PyLong_FromLong(community));
            if (!value) throw error_already_set();
            if (PyDict_SetItem(result.ptr(), key.ptr(), value.ptr()) != 0) throw error_already_set();
        }
        return result.release();
    }
};

}  // namespace pybind11::detail

namespace {

// What py::init does, except when another __init__ of this instance completed
// while these arguments were converted (an endpoint's __index__ may call it, or
// another thread may, as conversion runs Python code): then that model stays
// and this call does nothing, as any later __init__ does. The model is handed
// to the instance here rather than after the call, so that no Python code can
// run between the check and the hand-over.
void initialize(py::detail::value_and_holder& slot, zyrt::NodeId n, const std::vector<zyrt::Edge>& edges) {
    if (slot.holder_constructed()) return;
    auto model = std::make_unique<zyrt::ZYRT_Core>(n, edges);
    slot.value_ptr() = model.get();
    try {
        slot.type->init_instance(slot.inst, nullptr);
    } catch (...) {
        slot.value_ptr() = nullptr;
        throw;
    }
    static_cast<void>(model.release());  // the holder owns it now
}

}  // namespace

PYBIND11_MODULE(_zyrt_core, m) {
    py::class_<zyrt::ZYRT_Core>(m, "ZYRT_Core")
        .def("__init__", &initialize, py::detail::is_new_style_constructor())
        .def(
            "fit_predict", [](BuiltModel self, std::int32_t max_iter) { return self.model->fit_predict(max_iter); },
            py::arg_v("max_iter", 50), py::call_guard<py::gil_scoped_release>());
}
