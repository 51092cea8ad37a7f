// The one translator of zyrt._native's native failures into Python errors.

#include "entry.hpp"

#include <cerrno>
#include <exception>
#include <system_error>

#include "memory_budget.hpp"
#include "read_error.hpp"

namespace py = pybind11;

namespace zyrt::binding {

namespace {

// ReadError(message, kind, line, text, predicate, shown, begin, end), each
// argument after the message also an attribute of that name (begin and end
// as span): the failure as data, for Python to word (read_error.hpp). kind
// is "no_edges", "not_text", "malformed" or "too_large"; line None for the
// whole input; shown None, "text" or "bytes", for the input's bytes
// [begin, end). The message is what() of the failure, for diagnostics.
void raise_read_error(py::handle type, const io::ReadError& error) {
    static constexpr const char* kinds[] = {"no_edges", "not_text", "malformed", "too_large"};
    static constexpr const char* shown_names[] = {nullptr, "text", "bytes"};
    const char* const shown_name = shown_names[static_cast<int>(error.shown)];
    const py::object kind = py::str(kinds[static_cast<int>(error.kind)]);
    const py::object line = error.line != 0 ? py::object(py::int_(error.line)) : py::object(py::none());
    const py::object text = py::str(error.text);
    const py::object predicate = py::bool_(error.predicate);
    const py::object shown = shown_name ? py::object(py::str(shown_name)) : py::object(py::none());
    const py::object begin = py::int_(error.shown_begin);
    const py::object end = py::int_(error.shown_end);
    const py::object exception = type(error.what(), kind, line, text, predicate, shown, begin, end);
    exception.attr("kind") = kind;
    exception.attr("line") = line;
    exception.attr("text") = text;
    exception.attr("predicate") = predicate;
    exception.attr("shown") = shown;
    exception.attr("span") = py::make_tuple(begin, end);
    PyErr_SetObject(type.ptr(), exception.ptr());
}

// zyrt._impl.errors.NotEnoughMemory, a MemoryError that says what was needed and
// what there was; a plain MemoryError should the package's errors not load
// (for want of memory, say).
void raise_not_enough_memory(const NotEnoughMemory& refusal) {
    PyObject* type = PyExc_MemoryError;
    try {
        type = py::module_::import("zyrt._impl.errors").attr("NotEnoughMemory").ptr();
    } catch (const py::error_already_set&) {
        // the plain MemoryError, then
    }
    PyErr_SetString(type, refusal.what());
}

// The OSError of the failure's errno (BrokenPipeError for EPIPE, and so on).
void raise_os_error(const std::system_error& error) {
    errno = error.code().value();
    PyErr_SetFromErrno(PyExc_OSError);
}

}  // namespace

void translate_errors(py::module_& module) {
    static py::handle read_error = py::exception<io::ReadError>(module, "ReadError", PyExc_ValueError).release();
    py::register_local_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const io::ReadError& error) {
            raise_read_error(read_error, error);
        } catch (const NotEnoughMemory& refusal) {
            raise_not_enough_memory(refusal);
        } catch (const std::system_error& error) {
            raise_os_error(error);
        }
    });
}

}  // namespace zyrt::binding
