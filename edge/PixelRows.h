// The rows the pass reads its picture from and writes its edge map to: the
// platform's 24-bit pictures, or pixels a caller of the library holds, read
// and written where they lie.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Edge {

// The bytes of one source pixel in memory order. A fourth byte is skipped; a
// grey value v stands for the colour (v, v, v), whose luminance is v.
enum class TChannels { Bgr, Rgb, Bgrx, Rgbx, Grey };

constexpr int BytesPerPixel(TChannels channels) {
    switch (channels) {
    case TChannels::Bgr:
    case TChannels::Rgb:
        return 3;
    case TChannels::Bgrx:
    case TChannels::Rgbx:
        return 4;
    case TChannels::Grey:
        break;
    }
    return 1;
}

// The rows of a picture: row 0, the top one, at Top, row y at Top + y * Stride
// (a negative Stride for pictures stored bottom row first); each holds the
// row's pixels.
struct TSourceRows {
    const std::uint8_t* Top;
    std::ptrdiff_t Stride;
    TChannels Channels;

    const std::uint8_t* Row(int y) const noexcept { return Top + y * Stride; }
};

// The kinds of edge map the write-back writes: 0 or 255 in all three bytes of
// a 24-bit pixel, or in one byte a pixel.
enum class TEdgeBytes { Bgr, Single };

// The rows of the edge map, laid out as TSourceRows'. They may be the
// source's rows (RunPass.h says when each is written).
struct TEdgeRows {
    std::uint8_t* Top;
    std::ptrdiff_t Stride;
    TEdgeBytes Bytes;
    // Bytes from the start of each row that the write-back may write: the
    // row's pixels when 0, and the padding after them as well where
    // the rows own it. The write-back leaves the padding it writes 0.
    std::size_t RowSpan = 0;

    std::uint8_t* Row(int y) const noexcept { return Top + y * Stride; }
};

} // namespace Edge
