// Pixels as the cannyedge library sees them: a view of the caller's memory, and
// an image that owns its pixels.
#pragma once

#include <cannyedge/Export.h>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cannyedge {

// The bytes of one pixel, in memory order. A fourth byte (alpha or padding) is
// skipped: the pass sees only the colour, whatever the alpha says. A grey
// pixel v counts as the colour (v, v, v); since the pass weighs red, green and
// blue by 77 + 151 + 28 = 256 / 256, its luminance is v exactly.
enum class ChannelOrder {
    Grey, // 1 byte: v
    RGB,  // 3 bytes: red, green, blue
    BGR,  // 3 bytes: blue, green, red (the order of BMP files and OpenCV)
    RGBA, // 4 bytes: red, green, blue, alpha
    BGRA, // 4 bytes: blue, green, red, alpha
    RGBX, // 4 bytes: red, green, blue, unused
    BGRX, // 4 bytes: blue, green, red, unused
};

// Bytes of one pixel in this order: 1, 3 or 4.
constexpr int BytesPerPixel(ChannelOrder order) noexcept {
    switch (order) {
    case ChannelOrder::Grey:
        return 1;
    case ChannelOrder::RGB:
    case ChannelOrder::BGR:
        return 3;
    case ChannelOrder::RGBA:
    case ChannelOrder::BGRA:
    case ChannelOrder::RGBX:
    case ChannelOrder::BGRX:
        break;
    }
    return 4;
}

// The most pixels (Width x Height) ReadImage reads unless told otherwise, and
// the most a picture read whole from a file may have: 2^28, about 268 million
// (Files.h). Pictures in memory have no such limit: an Image and the pass
// over an ImageView take any size whose bytes can be counted in a
// std::ptrdiff_t, as much as memory holds.
inline constexpr std::int64_t MaxPixels = std::int64_t{1} << 28;

// Pixels in the caller's memory, read only. Row y (counted from the top of
// the picture) starts at Data + y * Stride, and its Width pixels take
// Width * BytesPerPixel(Order) bytes from there. Stride may be larger than
// that (padded rows) or negative: a bottom-up buffer, as BMP files and some
// frame grabbers lay it out, is described by Data pointing at its last row in
// memory (the picture's top row) and Stride = -(bytes from one row to the
// next). Only the Width pixels of each row are read. The view does not own
// the memory, which must stay valid while a call uses it.
struct ImageView {
    const std::uint8_t* Data = nullptr;
    int Width = 0;
    int Height = 0;
    std::ptrdiff_t Stride = 0;
    ChannelOrder Order = ChannelOrder::RGB;

    bool Empty() const noexcept { return Width == 0 || Height == 0; }
};

// A picture that owns its pixels, rows packed without padding (Stride() ==
// Width() * BytesPerPixel(Order())), top row first. Copies are deep.
class Image {
public:
    // An empty image: 0 x 0.
    Image() = default;
    // width x height pixels of the given order, all bytes 0. Throws
    // std::invalid_argument for a negative size or one whose bytes cannot be
    // counted in a std::ptrdiff_t, std::bad_alloc when memory for them cannot
    // be had.
    CANNYEDGE_EXPORT Image(int width, int height, ChannelOrder order);

    int Width() const noexcept { return WidthValue; }
    int Height() const noexcept { return HeightValue; }
    ChannelOrder Order() const noexcept { return OrderValue; }
    bool Empty() const noexcept { return WidthValue == 0 || HeightValue == 0; }
    std::ptrdiff_t Stride() const noexcept {
        return static_cast<std::ptrdiff_t>(WidthValue) * BytesPerPixel(OrderValue);
    }

    std::uint8_t* Data() noexcept { return Pixels.data(); }
    const std::uint8_t* Data() const noexcept { return Pixels.data(); }
    // Row y from the top; y must lie in [0, Height()).
    std::uint8_t* Row(int y) noexcept { return Pixels.data() + y * Stride(); }
    const std::uint8_t* Row(int y) const noexcept { return Pixels.data() + y * Stride(); }

    // A view of these pixels, valid while the image lives and keeps its size.
    ImageView View() const noexcept {
        return {Pixels.data(), WidthValue, HeightValue, Stride(), OrderValue};
    }

private:
    int WidthValue = 0;
    int HeightValue = 0;
    ChannelOrder OrderValue = ChannelOrder::RGB;
    std::vector<std::uint8_t> Pixels;
};

} // namespace cannyedge
