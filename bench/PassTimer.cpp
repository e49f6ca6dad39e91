// The Python benchmark's yardstick, a module of its own beside the package:
// the best of repeat passes of the library over an RGB array into one edge
// map, timed in C++ with nothing of Python in between.
#include <algorithm>
#include <cannyedge/CannyEdge.h>
#include <chrono>
#include <limits>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace {

using TRgbArray = py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>;

double BestPassSeconds(const TRgbArray& rgb, int repeat) {
    if (rgb.ndim() != 3 || rgb.shape(2) != 3) {
        throw py::value_error("canny_pass_timer: expected an H x W x 3 array");
    }
    const int height = static_cast<int>(rgb.shape(0));
    const int width = static_cast<int>(rgb.shape(1));
    const cannyedge::ImageView view{rgb.data(), width, height,
                                    static_cast<std::ptrdiff_t>(width) * 3,
                                    cannyedge::ChannelOrder::RGB};
    cannyedge::Image edges(width, height, cannyedge::ChannelOrder::Grey);
    py::gil_scoped_release unlocked;
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < std::max(repeat, 1); ++run) {
        const auto start = std::chrono::steady_clock::now();
        cannyedge::DetectEdges(view, edges.Data(), edges.Stride());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

} // namespace

PYBIND11_MODULE(canny_pass_timer, module) {
    using namespace py::literals;
    module.def("best_pass_seconds", &BestPassSeconds, "rgb"_a, "repeat"_a = 5,
               "The best time of repeat passes over an H x W x 3 RGB array, timed in C++.");
}
