// The rows the pass reads its picture from and writes its edge map to: the
// platform's 24-bit pictures, or pixels a caller of the library holds, read
// and written where they lie.
#pragma once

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

// Row y of the picture, from the top, at Rows[y]; each holds the row's pixels.
struct TSourceRows {
    const std::uint8_t* const* Rows;
    TChannels Channels;
};

// The kinds of edge map the write-back writes: 0 or 255 in all three bytes of
// a 24-bit pixel, or in one byte a pixel.
enum class TEdgeBytes { Bgr, Single };

// Row y of the edge map, from the top, at Rows[y]. The rows may be those of
// the source: each is written only after the pass has read every source row.
struct TEdgeRows {
    std::uint8_t* const* Rows;
    TEdgeBytes Bytes;
};

} // namespace Edge
