// The _zyrt_core extension module: the class ZYRT_Core, its constructor and
// fit_predict, bound with pybind11's standard facilities.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "built_instance.hpp"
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

namespace pybind11::detail {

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

// __init__: builds the model and hands it over (see hand_over), unless an
// __init__ of this instance has completed already: an earlier one, or one
// that ran while these arguments were converted (conversion runs Python code:
// an endpoint's __index__, or another thread).
void initialize(py::detail::value_and_holder& slot, zyrt::NodeId n, const std::vector<zyrt::Edge>& edges) {
    if (slot.holder_constructed()) return;
    zyrt::binding::hand_over(slot, std::make_unique<zyrt::ZYRT_Core>(n, edges));
}

}  // namespace

PYBIND11_MODULE(_zyrt_core, m) {
    py::class_<zyrt::ZYRT_Core>(m, "ZYRT_Core")
        .def("__init__", &initialize, py::detail::is_new_style_constructor())
        .def(
            "fit_predict",
            [](zyrt::binding::Built<zyrt::ZYRT_Core> self, std::int32_t max_iter) {
                return self->fit_predict(max_iter);
            },
            py::arg_v("max_iter", 50), py::call_guard<py::gil_scoped_release>());
}
