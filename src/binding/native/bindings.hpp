#pragma once

// The parts of zyrt._native, each registered by its own source file.

#include <pybind11/pybind11.h>

namespace zyrt::binding {

// Model: the graph model built from numpy id arrays, and detection on it.
void bind_model(pybind11::module_& module);

// Reading: graph files into id arrays and labels.
void bind_reading(pybind11::module_& module);

// Rows: the result rows written out.
void bind_rows(pybind11::module_& module);

// Labels: the table of text labels, and integer labels numbered by first appearance.
void bind_labels(pybind11::module_& module);

// Metrics: modularity's counts per community.
void bind_metrics(pybind11::module_& module);

// Memory: whether work fits in the memory the process can still have.
void bind_memory(pybind11::module_& module);

}  // namespace zyrt::binding
