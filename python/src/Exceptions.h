// The library's exceptions as Python's.
#pragma once

#include <pybind11/pybind11.h>

namespace PyCanny {

// Adds cannyedge.FormatError (a ValueError) to module and has every call
// translate the library's exceptions: FileError becomes the OSError subclass
// of its errno (FileNotFoundError, PermissionError, IsADirectoryError, ...)
// with the path as filename, FormatError cannyedge.FormatError, another
// cannyedge::Error RuntimeError. pybind11 itself turns std::invalid_argument
// into ValueError and std::bad_alloc into MemoryError.
void RegisterExceptions(pybind11::module_& module);

} // namespace PyCanny
