// The one translator of zyrt._native's native failures into Python errors.

#include "entry.hpp"

#include <cerrno>
#include <exception>
#include <system_error>

#include "read_error.hpp"

namespace py = pybind11;

namespace zyrt::binding {

namespace {

// ReadError(message, shown, begin, end): the text that follows the input's
// name, and how to show the input's bytes [begin, end) after it: None,
// "text" or "bytes".
void raise_read_error(py::handle type, const io::ReadError& error) {
    static constexpr const char* shown_names[] = {nullptr, "text", "bytes"};
    const char* const shown = shown_names[static_cast<int>(error.shown)];
    const py::object args = py::make_tuple(error.what(), shown ? py::object(py::str(shown)) : py::object(py::none()),
                                           error.shown_begin, error.shown_end);
    PyErr_SetObject(type.ptr(), args.ptr());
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
        } catch (const std::system_error& error) {
            raise_os_error(error);
        }
    });
}

}  // namespace zyrt::binding
