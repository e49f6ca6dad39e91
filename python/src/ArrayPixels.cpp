/*
 * Turns numpy arrays into pixel views for the library and library images back into arrays. ViewOf
 * checks dtype, dimensions, channels, order and extents before it does arithmetic on strides, and
 * copies only when the layout is not rows of packed pixels. Both directions tie the memory to an
 * owner: a view is valid while its Holder lives, and an array from ToArray frees its image through
 * a capsule.
 */
#include "ArrayPixels.h"

#include <array>
#include <climits>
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
    // Name and channel count must match together: "rgb" with 4 channels gives RGBA, while "grey"
    // with 3 finds no row and ends in the error below.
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

// Narrows a numpy extent to the int a view holds, throwing instead of wrapping.
int Extent(py::ssize_t size, const char* what) {
    if (size > INT_MAX) {
        throw py::value_error(std::string("cannyedge: the array's ") + what + " is too large");
    }
    return static_cast<int>(size);
}

} // namespace

ArrayPixels ViewOf(const py::array& image, const std::string& order) {
    // Both tests are needed: bool and int8 items are also one byte, but their kind is not 'u'.
    if (image.dtype().kind() != 'u' || image.itemsize() != 1) {
        throw py::value_error("cannyedge: the array's dtype is " +
                              py::str(image.dtype()).cast<std::string>() + ", not uint8");
    }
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
    // A dimension of size 0 or 1 is never stepped along, so its stride is ignored. For several
    // rows of 5 RGB pixels rowBytes is 15: row strides of 15, 20 and -15 pass, while the 0 of a
    // broadcast row fails and leads to a copy.
    const bool packed = (width <= 1 || image.strides(1) == channels) &&
                        (channels == 1 || image.strides(2) == 1) &&
                        (height <= 1 || rowStride >= rowBytes || -rowStride >= rowBytes);
    py::array holder =
        packed ? image : py::array(py::module_::import("numpy").attr("ascontiguousarray")(image));
    // Read from holder, because a copy has strides of its own. A single row may carry an arbitrary
    // stride, so its packed length is used.
    const std::ptrdiff_t stride =
        height <= 1 ? static_cast<std::ptrdiff_t>(width) * channels : holder.strides(0);
    // The array moves in first and the pointer is then taken from Holder, so the view refers to
    // the array that the result keeps alive.
    ArrayPixels pixels{std::move(holder), {}};
    pixels.View = {static_cast<const std::uint8_t*>(pixels.Holder.data()), width, height, stride,
                   pixelOrder};
    return pixels;
}

// The pixels start uninitialised; the caller has to write them all.
py::array_t<std::uint8_t> NewEdgeMap(int width, int height) {
    return py::array_t<std::uint8_t>(
        {static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width)});
}

py::array ToArray(cannyedge::Image&& image) {
    // The image moves to the heap because the array outlives this call. Until the capsule exists
    // held owns it, so a throw in between still frees it; after release the capsule is the sole
    // owner.
    auto held = std::make_unique<cannyedge::Image>(std::move(image));
    cannyedge::Image* owned = held.get();
    py::capsule owner(owned, [](void* pointer) { delete static_cast<cannyedge::Image*>(pointer); });
    held.release();
    const py::ssize_t channels = cannyedge::BytesPerPixel(owned->Order());
    std::vector<py::ssize_t> shape{owned->Height(), owned->Width()};
    // Strides count bytes: packed rows of 640 RGB pixels give 1920, 3 and 1.
    std::vector<py::ssize_t> strides{owned->Stride(), channels};
    if (channels > 1) {
        shape.push_back(channels);
        strides.push_back(1);
    }
    // Passing owner as the base makes numpy use the image's memory in place and hold the capsule
    // for as long as the array needs it.
    return py::array(py::dtype::of<std::uint8_t>(), shape, strides, owned->Data(), owner);
}

} // namespace PyCanny
