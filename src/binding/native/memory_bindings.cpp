// Memory: whether work fits in the memory that the process can still have,
// asked before the work allocates (see memory_budget.hpp). A refusal is
// NotEnoughMemory, which the module's translator makes
// zyrt._impl.errors.NotEnoughMemory.

#include <pybind11/pybind11.h>

#include <cstdint>

#include "bindings.hpp"
#include "entry.hpp"
#include "memory_budget.hpp"

namespace py = pybind11;

namespace zyrt::binding {

void bind_memory(py::module_& module) {
    module.def("check_model_memory", &check_memory_for_model, entry(), py::arg("nodes"), py::arg("edges"),
               "Raises NotEnoughMemory (a MemoryError), with both figures, when the graph model of this many nodes "
               "and edges needs more memory than the process can have.");
    module.def(
        "memory_room",
        [] {
            const MemoryRoom room = room_within(current_memory_limits());
            return py::make_tuple(room.bytes, room.bound);
        },
        entry(), "(bytes, bound): the memory the process can still have, and the limit that bounds it.");
    module.def("memory_figure", &memory_figure, entry(), py::arg("bytes"),
               "The bytes as messages give them: '32.0 GiB'.");
}

}  // namespace zyrt::binding
