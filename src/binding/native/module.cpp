// zyrt._native: the package's own binding of the detector. It shares the core
// with _zyrt_core and gives the same results, but takes and returns numpy
// arrays, and releases the interpreter lock while it builds and detects.

#include <pybind11/pybind11.h>

#include "bindings.hpp"
#include "entry.hpp"

PYBIND11_MODULE(_native, module) {
    zyrt::binding::translate_errors(module);
    zyrt::binding::bind_model(module);
    zyrt::binding::bind_reading(module);
    zyrt::binding::bind_rows(module);
    zyrt::binding::bind_labels(module);
    zyrt::binding::bind_metrics(module);
    zyrt::binding::bind_memory(module);
}
