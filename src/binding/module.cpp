// The _zyrt_core extension module: the class ZYRT_Core, its constructor and
// fit_predict, bound with pybind11's standard facilities.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "zyrt_core.hpp"

namespace py = pybind11;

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
        if (!isinstance<zyrt::ZYRT_Core>(source)) return false;
        auto* instance = reinterpret_cast<detail::instance*>(source.ptr());
        const value_and_holder slot =
            instance->get_value_and_holder(get_type_info(typeid(zyrt::ZYRT_Core)));
        if (!slot.holder_constructed())
            throw value_error("ZYRT_Core instance is uninitialized: its __init__ did not complete");
        value.model = slot.holder<std::unique_ptr<zyrt::ZYRT_Core>>().get();
        return true;
    }
};

// A result map becomes a dict in its walk order, so the dict's keys keep it.
template <>
struct type_caster<zyrt::CommunityMap>
    : map_caster<zyrt::CommunityMap, std::int32_t, std::int32_t> {};

}  // namespace pybind11::detail

PYBIND11_MODULE(_zyrt_core, m) {
    py::class_<zyrt::ZYRT_Core>(m, "ZYRT_Core")
        .def(py::init<zyrt::NodeId, const std::vector<zyrt::Edge>&>())
        .def(
            "fit_predict",
            [](BuiltModel self, std::int32_t max_iter) { return self.model->fit_predict(max_iter); },
            py::arg_v("max_iter", 50), py::call_guard<py::gil_scoped_release>());
}
