#include "Exceptions.h"

#include <cannyedge/Errors.h>
#include <exception>
#include <string>
#include <system_error>

namespace py = pybind11;

namespace PyCanny {
namespace {

// OSError(errno, strerror, filename) makes itself the subclass that errno
// names, as the os module's own errors do.
void RaiseOsError(const cannyedge::FileError& error) {
    const std::error_code reason = error.Reason();
    py::object oserror = py::reinterpret_borrow<py::object>(PyExc_OSError);
    py::object instance;
    if (reason && reason.category() == std::generic_category()) {
        instance = oserror(reason.value(), reason.message(),
                           py::bytes(error.Path()).attr("decode")("utf-8", "surrogateescape"));
    } else {
        instance = oserror(error.what());
    }
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(instance.ptr())), instance.ptr());
}

} // namespace

void RegisterExceptions(py::module_& module) {
    // pybind11 tries translators newest first: FormatError's own comes before
    // the one for the rest of the family.
    py::register_exception_translator([](std::exception_ptr raised) {
        if (!raised) {
            return;
        }
        try {
            std::rethrow_exception(raised);
        } catch (const cannyedge::FileError& error) {
            RaiseOsError(error);
        } catch (const cannyedge::Error& error) {
            PyErr_SetString(PyExc_RuntimeError, error.what());
        }
    });
    auto& formatError =
        py::register_exception<cannyedge::FormatError>(module, "FormatError", PyExc_ValueError);
    formatError.doc() = "A file holds no picture cannyedge can decode: not a format it knows, "
                        "damaged or cut short. A ValueError.";
}

} // namespace PyCanny
