// The compiled half of the Python package cannyedge: the pass and the picture
// files of the cannyedge library over numpy arrays. The package's
// __init__.py wraps these with their signatures and documentation;
// cannyedge/_cannyedge.pyi holds their types.
//
// Every argument is taken as a plain object and checked here, so that a
// wrong one gives a message of one line saying what was expected and what
// was given, never pybind11's list of the arguments' reprs.
#include "ArrayPixels.h"
#include "Exceptions.h"

#include <cannyedge/CannyEdge.h>
#include <climits>
#include <cstdint>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <string>

namespace py = pybind11;

namespace PyCanny {
namespace {

std::string TypeName(const py::handle& value) {
    return py::str(py::type::of(value).attr("__name__")).cast<std::string>();
}

// Path-like objects, str or bytes, as the file system's bytes.
std::string FileName(const py::object& path) {
    // os.fsencode takes the path out of a PathLike and encodes str with the file system's encoding
    // and error handler, so names that do not decode cleanly come through unchanged. Other types
    // raise TypeError.
    return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

std::string Text(const py::object& value, const char* what) {
    if (!py::isinstance<py::str>(value)) {
        throw py::type_error(std::string("cannyedge: ") + what + " must be a str, not " +
                             TypeName(value));
    }
    return value.cast<std::string>();
}

// A threshold: an int or anything that stands for one (numpy's integers),
// but not a float, which would be cut.
int Threshold(const py::object& value, const char* what) {
    if (!py::hasattr(value, "__index__") || py::isinstance<py::bool_>(value)) {
        throw py::type_error(std::string("cannyedge: ") + what + " must be an int, not " +
                             TypeName(value));
    }
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number) {
        throw py::error_already_set();
    }
    if (number < py::int_(0) || number > py::int_(INT_MAX)) {
        throw py::value_error(std::string("cannyedge: ") + what + " must lie in [0, " +
                              std::to_string(INT_MAX) + "], not " +
                              py::str(py::handle(number)).cast<std::string>());
    }
    return number.cast<int>();
}

// out, checked against the picture: an H x W uint8 array the pass may write,
// its columns adjacent and its rows any distance apart (negative too).
py::array_t<std::uint8_t> EdgeMapArray(const py::object& out, const cannyedge::ImageView& view) {
    if (out.is_none()) {
        return NewEdgeMap(view.Width, view.Height);
    }
    const std::string wanted = "an H x W = " + std::to_string(view.Height) + " x " +
                               std::to_string(view.Width) +
                               " writeable uint8 array whose columns are adjacent";
    if (!py::isinstance<py::array>(out)) {
        throw py::type_error("cannyedge: out must be " + wanted + ", not " + TypeName(out));
    }
    const auto array = py::reinterpret_borrow<py::array>(out);
    std::string given;
    if (array.dtype().kind() != 'u' || array.itemsize() != 1) {
        given = "of " + py::str(array.dtype()).cast<std::string>();
    } else if (array.ndim() != 2 || array.shape(0) != view.Height || array.shape(1) != view.Width) {
        given = "of shape " + py::str(array.attr("shape")).cast<std::string>();
    } else if (!array.writeable()) {
        given = "read-only";
    } else if (view.Width > 1 && array.strides(1) != 1) {
        given = "with columns " + std::to_string(array.strides(1)) + " bytes apart";
    }
    if (!given.empty()) {
        throw py::value_error("cannyedge: out must be " + wanted + ", not one " + given);
    }
    return py::reinterpret_borrow<py::array_t<std::uint8_t>>(array);
}

// None for every core, or a count of threads from 1 up.
int Threads(const py::object& threads) {
    if (threads.is_none()) {
        return 0;
    }
    const int count = Threshold(threads, "threads");
    if (count == 0) {
        throw py::value_error("cannyedge: threads must be None or at least 1, not 0");
    }
    return count;
}

// A limit on the pixels of a picture read: None for the library's own, or an
// int from 1 up.
std::int64_t MaxPixels(const py::object& value) {
    if (value.is_none()) {
        return 0;
    }
    if (!py::hasattr(value, "__index__") || py::isinstance<py::bool_>(value)) {
        throw py::type_error("cannyedge: max_pixels must be None or an int, not " +
                             TypeName(value));
    }
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number) {
        throw py::error_already_set();
    }
    if (number < py::int_(1) || number > py::int_(INT64_MAX)) {
        throw py::value_error("cannyedge: max_pixels must be None or lie in [1, " +
                              std::to_string(INT64_MAX) + "], not " +
                              py::str(py::handle(number)).cast<std::string>());
    }
    return number.cast<std::int64_t>();
}

py::array Detect(const py::object& image, const py::object& low, const py::object& high,
                 const py::object& order, const py::object& out, const py::object& threads) {
    const cannyedge::Options options({Threshold(low, "low"), Threshold(high, "high")},
                                     Threads(threads));
    const ArrayPixels pixels = ViewOf(image, Text(order, "order"));
    py::array_t<std::uint8_t> edges = EdgeMapArray(out, pixels.View);
    std::uint8_t* edgeBytes = edges.mutable_data();
    const std::ptrdiff_t edgeStride = pixels.View.Height > 1 ? edges.strides(0) : pixels.View.Width;
    {
        // The pass reads only pixels.Holder, which this frame keeps alive,
        // and writes only the edge map: other threads may run Python.
        py::gil_scoped_release unlocked;
        cannyedge::DetectEdges(pixels.View, edgeBytes, edgeStride, options);
    }
    return edges;
}

py::array Read(const py::object& path, const py::object& maxPixels) {
    const std::int64_t limit = MaxPixels(maxPixels);
    const std::string name = FileName(path);
    cannyedge::Image image;
    {
        py::gil_scoped_release unlocked;
        image = limit == 0 ? cannyedge::ReadImage(name) : cannyedge::ReadImage(name, limit);
    }
    return ToArray(std::move(image));
}

void Write(const py::object& path, const py::object& image, const py::object& order) {
    const std::string name = FileName(path);
    const ArrayPixels pixels = ViewOf(image, Text(order, "order"));
    py::gil_scoped_release unlocked;
    cannyedge::WriteImage(name, pixels.View);
}

void DetectFile(const py::object& source, const py::object& target, const py::object& low,
                const py::object& high, const py::object& threads, const py::object& maxPixels) {
    const cannyedge::Options options({Threshold(low, "low"), Threshold(high, "high")},
                                     Threads(threads));
    const std::int64_t limit = MaxPixels(maxPixels);
    const std::string input = FileName(source);
    const std::string output = FileName(target);
    py::gil_scoped_release unlocked;
    if (limit == 0) {
        cannyedge::WriteEdgeMap(input, output, options);
    } else {
        cannyedge::WriteEdgeMap(input, output, options, limit);
    }
}

} // namespace
} // namespace PyCanny

PYBIND11_MODULE(_cannyedge, module) {
    using namespace py::literals;
    module.doc() = "The compiled part of cannyedge; use the package cannyedge, whose functions "
                   "document these.";
    PyCanny::RegisterExceptions(module);
    module.attr("__version__") = cannyedge::Version();
    module.def("detect", &PyCanny::Detect, "image"_a, "low"_a, "high"_a, "order"_a, "out"_a,
               "threads"_a);
    module.def("read", &PyCanny::Read, "path"_a, "max_pixels"_a);
    module.def("write", &PyCanny::Write, "path"_a, "image"_a, "order"_a);
    module.def("detect_file", &PyCanny::DetectFile, "source"_a, "target"_a, "low"_a, "high"_a,
               "threads"_a, "max_pixels"_a);
}
