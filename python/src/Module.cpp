// The compiled half of the Python package cannyedge: the pass and the picture
// files of the cannyedge library over numpy arrays. The package's
// __init__.py re-exports these; cannyedge/_cannyedge.pyi holds their types.
#include "ArrayPixels.h"
#include "Exceptions.h"

#include <algorithm>
#include <cannyedge/CannyEdge.h>
#include <chrono>
#include <limits>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <string>

namespace py = pybind11;

namespace PyCanny {
namespace {

// Path-like objects, str or bytes, as the file system's bytes.
std::string FileName(const py::object& path) {
    // os.fsencode takes the path out of a PathLike and encodes str with the file system's encoding
    // and error handler, so names that do not decode cleanly come through unchanged. Other types
    // raise TypeError.
    return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

// Views the image, makes an edge map of the same size and has the library fill it in place. The
// steps that touch Python objects come before the GIL is released.
py::array Detect(const py::array& image, int low, int high, const std::string& order) {
    const ArrayPixels pixels = ViewOf(image, order);
    py::array_t<std::uint8_t> edges = NewEdgeMap(pixels.View.Width, pixels.View.Height);
    const cannyedge::Thresholds thresholds{low, high};
    // Taken while the GIL is held, since mutable_data looks at the array object's flags; the pass
    // itself needs only the raw pointer.
    std::uint8_t* edgeBytes = edges.mutable_data();
    {
        // The pass reads only pixels.Holder, which this frame keeps alive,
        // and writes only the fresh edge map: other threads may run Python.
        py::gil_scoped_release unlocked;
        // The map's stride equals its width: the array is C-contiguous with one byte a pixel.
        cannyedge::DetectEdges(pixels.View, edgeBytes, pixels.View.Width, thresholds);
    }
    return edges;
}

py::array Read(const py::object& path) {
    const std::string name = FileName(path);
    // Declared outside the block because it is filled without the GIL but handed to ToArray with
    // it, as creating the capsule and the array needs the lock. If ReadImage throws, leaving the
    // block takes the GIL back before the exception reaches Python.
    cannyedge::Image image;
    {
        py::gil_scoped_release unlocked;
        image = cannyedge::ReadImage(name);
    }
    return ToArray(std::move(image));
}

void Write(const py::object& path, const py::array& image, const std::string& order) {
    const std::string name = FileName(path);
    const ArrayPixels pixels = ViewOf(image, order);
    // Declared after pixels and so destroyed before it: the GIL is held again when the holder's
    // reference is dropped. Moving this line above pixels would break that.
    py::gil_scoped_release unlocked;
    cannyedge::WriteImage(name, pixels.View);
}

// The benchmark's yardstick: the best of repeat passes of the library over
// image into one edge map, timed in C++ with nothing of Python in between.
double BestPassSeconds(const py::array& image, const std::string& order, int repeat) {
    // The view and the edge map are made once, outside the timed section, so checks, a possible
    // copy and allocation do not count.
    const ArrayPixels pixels = ViewOf(image, order);
    py::array_t<std::uint8_t> edges = NewEdgeMap(pixels.View.Width, pixels.View.Height);
    std::uint8_t* edgeBytes = edges.mutable_data();
    // As in Write, this has to stay below the Python objects so that they are released with the
    // GIL held.
    py::gil_scoped_release unlocked;
    double best = std::numeric_limits<double>::infinity();
    // At least one pass runs, so a repeat of 0 or less still returns a finite time instead of the
    // starting infinity.
    for (int run = 0; run < std::max(repeat, 1); ++run) {
        const auto start = std::chrono::steady_clock::now();
        // Without thresholds the library's defaults apply. Each run overwrites the same map.
        cannyedge::DetectEdges(pixels.View, edgeBytes, pixels.View.Width);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // The minimum is kept because interruptions by other work can only lengthen a run.
        best = std::min(best, took.count());
    }
    return best;
}

} // namespace
} // namespace PyCanny

// The name given here becomes part of the init function Python looks up, so it has to match the
// extension module's file name.
PYBIND11_MODULE(_cannyedge, module) {
    using namespace py::literals;
    module.doc() = "The compiled part of cannyedge; use the package cannyedge.";
    PyCanny::RegisterExceptions(module);
    module.attr("__version__") = cannyedge::Version();

    // Argument names are matched to Detect's parameters by position, so both lists must keep the
    // same order. The defaults are read from a default-made Thresholds and follow the library,
    // while the numbers in the docstring are plain text to be kept in step by hand.
    module.def("detect", &PyCanny::Detect, "image"_a, "low"_a = cannyedge::Thresholds().Low,
               "high"_a = cannyedge::Thresholds().High, "order"_a = "rgb",
               R"(detect(image, low=30, high=60, order="rgb") -> numpy.ndarray

Finds the edges in image and returns its edge map: a new C-contiguous H x W
uint8 array, 255 on an edge and 0 elsewhere. The result is the same, bit for
bit, as canny-edge's on the same picture, on every machine.

image is a uint8 array of H x W (grey), H x W x 1, H x W x 3 or H x W x 4.
order names its channels: "rgb" (the default: RGB, or RGBA with 4 channels),
"bgr" (OpenCV's arrays: BGR, or BGRA with 4), "rgba", "bgra", "rgbx", "bgrx",
"grey". A fourth channel is never looked at. Arrays whose rows are packed
pixels are read where they lie, whatever the distance between rows (slices of
rows, numpy.flipud); others (every other column, channels not adjacent, rows
repeated by broadcasting) are first copied into a C-contiguous array.

A trace of edge pixels starts above high and goes on above low (gradient
magnitude, 0 <= low <= high).

The GIL is released while the pass runs, so threads run passes side by side.

Raises ValueError for another dtype, shape or order, or thresholds out of
order, and MemoryError.)");

    module.def("read", &PyCanny::Read, "path"_a,
               R"(read(path) -> numpy.ndarray

Reads the picture in the file at path (str, bytes or os.PathLike) and returns
it as a new H x W x 3 uint8 array in RGB order. Reads every format canny-edge
reads, told by the content: BMP, PNG, JPEG, TIFF, WebP, PBM, PGM and PPM.

Raises FileNotFoundError, PermissionError, IsADirectoryError or another
OSError when the file cannot be read, cannyedge.FormatError (a ValueError)
when it holds no picture cannyedge can decode, and MemoryError.)");

    // The default order also suits an edge map: OrderOf maps "rgb" with one channel to Grey, so
    // write(path, edges) needs no order.
    module.def("write", &PyCanny::Write, "path"_a, "image"_a, "order"_a = "rgb",
               R"(write(path, image, order="rgb") -> None

Writes image (the arrays and orders detect takes: an edge map, a grey, RGB or
RGBA picture) to the file at path in the format its extension names, as
canny-edge writes: .bmp (or none) a 24-bit BMP and .ppm, .webp every colour;
.pgm, .jpg grey; .png, .tif, .pbm one bit a pixel, exact for an edge map. An
existing file is replaced as a whole: readers see the old picture or the new
one.

Raises ValueError for an empty array, another dtype, shape or order, or an
extension that names no format written, cannyedge.FormatError when the format
cannot hold the picture, and an OSError subclass when the file cannot be
written.)");

    // The leading underscore marks it as internal by Python's convention.
    module.def("_best_pass_seconds", &PyCanny::BestPassSeconds, "image"_a, "order"_a = "rgb",
               "repeat"_a = 5,
               "The best time of repeat passes over image, timed in C++ (for the benchmark).");
}
