/*
 * Turns broken preconditions into std::invalid_argument, so that arithmetic on sizes and addresses
 * can rely on them afterwards. The checks build on one another: a view's size and order are
 * settled before its stride, and an edge map is compared with a view that must already have
 * passed. They keep no state and read no pixels, working on sizes, strides and addresses alone.
 * Empty pictures pass early, whatever their pointers and strides.
 */
#include "Arguments.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace Api {
namespace {

// An enum class can hold a cast integer that matches no enumerator. BytesPerPixel would count such
// a value as 4 bytes, so it has to be caught here first.
bool KnownOrder(cannyedge::ChannelOrder order) {
    switch (order) {
    case cannyedge::ChannelOrder::Grey:
    case cannyedge::ChannelOrder::RGB:
    case cannyedge::ChannelOrder::BGR:
    case cannyedge::ChannelOrder::RGBA:
    case cannyedge::ChannelOrder::BGRA:
    case cannyedge::ChannelOrder::RGBX:
    case cannyedge::ChannelOrder::BGRX:
        return true;
    }
    return false;
}

// The bytes rows of height rows of rowBytes each span when consecutive rows
// start stride apart, as addresses: [First, Last).
struct ByteSpan {
    std::uintptr_t First;
    std::uintptr_t Last;
};

// With a negative stride the last row has the lowest address, so the span grows downwards from
// data. For data at 1000, 3 rows, stride -100 and 30 bytes a row, lastRow is -200 and the span is
// [800, 1030). The products are unchecked: CheckStride must have passed the same values.
ByteSpan Span(const std::uint8_t* data, int height, std::ptrdiff_t stride,
              std::ptrdiff_t rowBytes) {
    const std::ptrdiff_t lastRow = static_cast<std::ptrdiff_t>(height - 1) * stride;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t top = lastRow < 0 ? start - static_cast<std::uintptr_t>(-lastRow) : start;
    const std::uintptr_t bottom =
        lastRow > 0 ? start + static_cast<std::uintptr_t>(lastRow) : start;
    return {top, bottom + static_cast<std::uintptr_t>(rowBytes)};
}

constexpr std::ptrdiff_t MostBytes = std::numeric_limits<std::ptrdiff_t>::max();

// A stride shorter than a row would make rows share bytes; with one row
// there is no next row and the stride is not used. The rows must span a
// distance that can be counted, or the pass's addresses would wrap.
void CheckStride(std::ptrdiff_t stride, std::ptrdiff_t rowBytes, int height, const char* what) {
    if (height <= 1) {
        return;
    }
    // The lowest value is tested first because negating it would overflow. Dividing keeps the test
    // itself from overflowing, and passing it means (height - 1) * |stride| + rowBytes is at most
    // MostBytes.
    if (stride == std::numeric_limits<std::ptrdiff_t>::min() ||
        (stride < 0 ? -stride : stride) > (MostBytes - rowBytes) / (height - 1)) {
        throw std::invalid_argument(std::string("cannyedge: ") + what + " rows " +
                                    std::to_string(stride) + " bytes apart span more bytes " +
                                    "than memory has");
    }
    const std::ptrdiff_t length = stride < 0 ? -stride : stride;
    if (length < rowBytes) {
        throw std::invalid_argument(std::string("cannyedge: ") + what + " stride " +
                                    std::to_string(stride) + " is shorter than a row of " +
                                    std::to_string(rowBytes) + " bytes");
    }
}

} // namespace

void CheckSize(int width, int height, cannyedge::ChannelOrder order) {
    if (!KnownOrder(order)) {
        throw std::invalid_argument("cannyedge: unknown channel order");
    }
    if (width < 0 || height < 0) {
        throw std::invalid_argument("cannyedge: negative picture size");
    }
    // Any number of pixels is taken, but their bytes must be counted in a
    // std::ptrdiff_t: (2^31 - 1)^2 pixels of 4 bytes would not be.
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    // Two non-negative ints multiply to less than 2^62, so pixels cannot overflow; multiplying by
    // the pixel's bytes could, hence the division.
    if (pixels > MostBytes / cannyedge::BytesPerPixel(order)) {
        throw std::invalid_argument("cannyedge: a picture of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels has more bytes than " +
                                    "memory has");
    }
}

void CheckView(const cannyedge::ImageView& view) {
    CheckSize(view.Width, view.Height, view.Order);
    if (view.Empty()) {
        return;
    }
    if (view.Data == nullptr) {
        throw std::invalid_argument("cannyedge: null pixel pointer");
    }
    CheckStride(view.Stride,
                static_cast<std::ptrdiff_t>(view.Width) * cannyedge::BytesPerPixel(view.Order),
                view.Height, "picture");
}

// Call CheckView on source first: its size and stride are used here unchecked.
void CheckEdgeMap(const cannyedge::ImageView& source, const std::uint8_t* edges,
                  std::ptrdiff_t edgesStride) {
    if (source.Empty()) {
        return;
    }
    if (edges == nullptr) {
        throw std::invalid_argument("cannyedge: null edge map pointer");
    }
    CheckStride(edgesStride, source.Width, source.Height, "edge map");
    const ByteSpan in =
        Span(source.Data, source.Height, source.Stride,
             static_cast<std::ptrdiff_t>(source.Width) * cannyedge::BytesPerPixel(source.Order));
    const ByteSpan out = Span(edges, source.Height, edgesStride, source.Width);
    // The ends are exclusive, so buffers that merely touch pass. Whole spans are compared, padding
    // included: a map lying in the gaps between the picture's rows is refused too.
    if (in.First < out.Last && out.First < in.Last) {
        throw std::invalid_argument("cannyedge: the edge map overlaps the picture");
    }
}

void CheckThresholds(const cannyedge::Thresholds& thresholds) {
    // High needs no sign test of its own, being at least Low, which is at least 0. Equal
    // thresholds pass; 30/20 does not.
    if (thresholds.Low < 0 || thresholds.High < thresholds.Low) {
        throw std::invalid_argument("cannyedge: thresholds " + std::to_string(thresholds.Low) +
                                    "/" + std::to_string(thresholds.High) +
                                    " break 0 <= low <= high");
    }
}

void CheckOptions(const cannyedge::Options& options) {
    CheckThresholds(options.Thresholds);
    if (options.Threads < 0) {
        throw std::invalid_argument("cannyedge: the thread count must not be negative, not " +
                                    std::to_string(options.Threads));
    }
}

} // namespace Api
