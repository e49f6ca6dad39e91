// numpy arrays as the library's pixel views, and edge maps as numpy arrays.
#pragma once

#include <cannyedge/Image.h>
#include <pybind11/numpy.h>
#include <string>

namespace PyCanny {

// The caller's pixels seen through an ImageView, with the array that holds
// them: the caller's own when its rows are made of packed pixels (any row
// stride, negative too), otherwise a C-contiguous copy.
struct ArrayPixels {
    pybind11::array Holder;
    cannyedge::ImageView View;
};

// image as uint8 samples: uint8 as it is; bool as 0 or 255; uint16 as
// round(v * 255 / 65535), as the picture readers scale 16-bit samples; float32
// and float64 in [0, 1] as round(v * 255). Throws pybind11::type_error for
// what is no numpy array, pybind11::value_error for another dtype or a float
// outside [0, 1] (NaN among them). Needs the GIL.
pybind11::array AsUint8(const pybind11::object& image);

// Reads image (as AsUint8 takes it) as an H x W (grey), H x W x 1, H x W x 3
// or H x W x 4 array whose colour channels come in the given order ("rgb",
// "bgr", "rgba", "bgra", "rgbx", "bgrx", "grey"). Throws as AsUint8, and
// pybind11::value_error for any other shape or order. Needs the GIL.
ArrayPixels ViewOf(const pybind11::object& image, const std::string& order);

// A fresh C-contiguous H x W uint8 array for an edge map.
pybind11::array_t<std::uint8_t> NewEdgeMap(int width, int height);

// The pixels of image as an array: H x W for Grey, H x W x C otherwise,
// without a copy (the array owns the image from then on).
pybind11::array ToArray(cannyedge::Image&& image);

} // namespace PyCanny
