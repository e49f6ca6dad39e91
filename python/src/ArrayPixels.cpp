/*
 * Moves pictures between numpy arrays and the library. ViewOf is the way in: AsUint8 turns the
 * samples into bytes, the shape and order are checked, and the result pairs a raw pixel view with
 * the array that keeps its memory alive. Memory is borrowed where its layout allows and copied
 * otherwise. ToArray is the way out, handing an image's buffer to numpy without copying it, and
 * input that does not fit is reported as a Python exception.
 */
#include "ArrayPixels.h"

#include "SampleScale.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <sys/mman.h>
#include <utility>

namespace py = pybind11;
using cannyedge::ChannelOrder;

namespace PyCanny {
namespace {

// The order of an array with channels bytes a pixel. "rgb" and "bgr", the
// defaults, also name the 4-channel orders with alpha; a 2-D array is grey
// whichever of them is given.
ChannelOrder OrderOf(std::string_view order, py::ssize_t channels) {
    struct Name {
        std::string_view Text;
        py::ssize_t Channels;
        ChannelOrder Order;
    };
    // Name and channel count must both match, so "rgb" with 4 channels gives RGBA, while "rgba"
    // with 3 finds no entry and throws.
    static constexpr std::array<Name, 12> names{{
        {"grey", 1, ChannelOrder::Grey},
        {"gray", 1, ChannelOrder::Grey},
        {"rgb", 1, ChannelOrder::Grey},
        {"bgr", 1, ChannelOrder::Grey},
        {"rgb", 3, ChannelOrder::RGB},
        {"bgr", 3, ChannelOrder::BGR},
        {"rgb", 4, ChannelOrder::RGBA},
        {"bgr", 4, ChannelOrder::BGRA},
        {"rgba", 4, ChannelOrder::RGBA},
        {"bgra", 4, ChannelOrder::BGRA},
        {"rgbx", 4, ChannelOrder::RGBX},
        {"bgrx", 4, ChannelOrder::BGRX},
    }};
    for (const Name& name : names) {
        if (name.Text == order && name.Channels == channels) {
            return name.Order;
        }
    }
    throw py::value_error("cannyedge: order \"" + std::string(order) +
                          "\" does not fit an array of " + std::to_string(channels) +
                          (channels == 1 ? " channel" : " channels") +
                          " (orders: grey, rgb, bgr, rgba, bgra, rgbx, bgrx)");
}

int Extent(py::ssize_t size, const char* what) {
    if (size > INT_MAX) {
        throw py::value_error(std::string("cannyedge: the array's ") + what + " is too large");
    }
    return static_cast<int>(size);
}

// A picture of samples of type T, C-contiguous, turned into uint8 one sample
// at a time.
template <class T, class Convert>
py::array Converted(const py::array& image, Convert convert) {
    // Yields contiguous samples of type T in native byte order, so one running index visits them
    // in the same order as the new C-ordered output, even when the caller's array is strided or
    // transposed.
    const auto samples = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(image);
    py::array_t<std::uint8_t> bytes(
        std::vector<py::ssize_t>(image.shape(), image.shape() + image.ndim()));
    const T* in = samples.data();
    std::uint8_t* out = bytes.mutable_data();
    for (py::ssize_t i = 0; i < samples.size(); ++i) {
        out[i] = convert(in[i]);
    }
    return bytes;
}

// Float samples in [0, 1]; the first that is not (NaN among them) is named.
template <class T>
py::array FromFloat(const py::array& image) {
    const auto samples = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(image);
    const T* in = samples.data();
    for (py::ssize_t i = 0; i < samples.size(); ++i) {
        // Written as a negated range test because every comparison with NaN is false; "v < 0 || v
        // > 1" would let NaN through to the cast.
        if (!(in[i] >= 0 && in[i] <= 1)) {
            throw py::value_error(
                "cannyedge: a float image must hold values in [0, 1], not " +
                py::str(py::float_(static_cast<double>(in[i]))).cast<std::string>());
        }
    }
    // Rounded to the nearest, ties to even, as numpy.rint and scikit-image's
    // img_as_ubyte round.
    return Converted<T>(samples, [](T v) {
        // The range check has already passed, so the product lies in 0 to 255 and fits the cast. A
        // sample of 0.5 gives 127.5, which rounds to the even 128.
        return static_cast<std::uint8_t>(std::nearbyint(static_cast<double>(v) * 255));
    });
}

} // namespace

// Chooses by kind and item size rather than by exact dtype, so a byte-swapped uint16 array is
// accepted too and put in native order by Converted.
py::array AsUint8(const py::object& argument) {
    if (!py::isinstance<py::array>(argument)) {
        throw py::type_error("cannyedge: image must be a numpy array, not " +
                             py::str(py::type::of(argument).attr("__name__")).cast<std::string>());
    }
    const auto image = py::reinterpret_borrow<py::array>(argument);
    const char kind = image.dtype().kind();
    const py::ssize_t size = image.itemsize();
    if (kind == 'u' && size == 1) {
        // The caller's own array, not a copy: its strides may be anything, which ViewOf has to
        // sort out.
        return image;
    }
    if (kind == 'b') {
        return Converted<bool>(image,
                               [](bool v) { return static_cast<std::uint8_t>(v ? 255 : 0); });
    }
    if (kind == 'u' && size == 2) {
        return Converted<std::uint16_t>(image, [](std::uint16_t v) { return Formats::Scale16(v); });
    }
    if (kind == 'f' && size == 4) {
        return FromFloat<float>(image);
    }
    if (kind == 'f' && size == 8) {
        return FromFloat<double>(image);
    }
    throw py::value_error("cannyedge: image must be an array of uint8, uint16, float32, float64 or "
                          "bool, not " +
                          py::str(image.dtype()).cast<std::string>());
}

ArrayPixels ViewOf(const py::object& argument, const std::string& order) {
    const py::array image = AsUint8(argument);
    if (image.ndim() != 2 && image.ndim() != 3) {
        throw py::value_error("cannyedge: the array has " + std::to_string(image.ndim()) +
                              " dimensions, not H x W or H x W x channels");
    }
    const py::ssize_t channels = image.ndim() == 3 ? image.shape(2) : 1;
    if (channels != 1 && channels != 3 && channels != 4) {
        throw py::value_error("cannyedge: the array has " + std::to_string(channels) +
                              " channels, not 1, 3 or 4");
    }
    const ChannelOrder pixelOrder = OrderOf(order, channels);
    const int height = Extent(image.shape(0), "height");
    const int width = Extent(image.shape(1), "width");

    // The library reads rows of packed pixels at any distance from each other
    // that keeps them apart, up or down; anything else (every other column,
    // channels apart, rows repeated by broadcasting) is copied.
    const py::ssize_t rowBytes = static_cast<py::ssize_t>(width) * channels;
    const py::ssize_t rowStride = image.strides(0);
    // An axis of length 1 is never stepped along, so its stride is ignored. A 5-pixel-wide RGB
    // crop of a 100-pixel-wide array has strides 300, 3, 1 and rows of 15 bytes, so it is used in
    // place; flipped vertically its row stride is -300, which also passes. Taking every other
    // column makes the pixel stride 6 and forces a copy.
    const bool packed = (width <= 1 || image.strides(1) == channels) &&
                        (channels == 1 || image.strides(2) == 1) &&
                        (height <= 1 || rowStride >= rowBytes || -rowStride >= rowBytes);
    py::array holder =
        packed ? image : py::array(py::module_::import("numpy").attr("ascontiguousarray")(image));
    // Read from holder, since a copy has strides of its own. With at most one row numpy's stride
    // may be arbitrary, so the packed length is used.
    const std::ptrdiff_t stride =
        height <= 1 ? static_cast<std::ptrdiff_t>(width) * channels : holder.strides(0);
    // The view does not own its pixels: its pointer is good only while Holder keeps the array,
    // which after a conversion or copy may have no other reference.
    ArrayPixels pixels{std::move(holder), {}};
    pixels.View = {static_cast<const std::uint8_t*>(pixels.Holder.data()), width, height, stride,
                   pixelOrder};
    return pixels;
}

// The elements are not initialised; the caller has to fill every one.
py::array_t<std::uint8_t> NewEdgeMap(int width, int height) {
    return py::array_t<std::uint8_t>(
        {static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width)});
}

py::array ToArray(cannyedge::Image&& image) {
    auto held = std::make_unique<cannyedge::Image>(std::move(image));
    cannyedge::Image* owned = held.get();
    py::capsule owner(owned, [](void* pointer) { delete static_cast<cannyedge::Image*>(pointer); });
    // Released only once the capsule exists: if creating it throws, the unique_ptr still frees the
    // image, and afterwards the capsule alone deletes it.
    held.release();
    const py::ssize_t channels = cannyedge::BytesPerPixel(owned->Order());
    std::vector<py::ssize_t> shape{owned->Height(), owned->Width()};
    std::vector<py::ssize_t> strides{owned->Stride(), channels};
    // A one-channel image becomes a 2-D array, with no third axis of length 1.
    if (channels > 1) {
        shape.push_back(channels);
        strides.push_back(1);
    }
    // Passing owner as the base makes numpy use the image's memory directly; the image is deleted
    // when the last reference to the capsule goes.
    return py::array(py::dtype::of<std::uint8_t>(), shape, strides, owned->Data(), owner);
}

} // namespace PyCanny
