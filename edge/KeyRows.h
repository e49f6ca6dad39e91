// Where the pass keeps the keys of the magnitudes (MagnitudeKey.h): a plane of
// their own, or, when the picture takes its own edge map, its rows once read.
#pragma once

#include "PixelRows.h"

#include <cstddef>
#include <cstdint>

namespace Edge {

// Key row y at Top + y * Pitch, Width keys long; Pitch may be negative.
struct TKeyRows {
    std::uint16_t* Top;
    std::ptrdiff_t Pitch;

    std::uint16_t* Row(int y) const noexcept { return Top + y * Pitch; }
};

// Key rows inside the rows of a picture of 2 bytes a pixel or more that
// takes its own edge map: each in its own row's first 2 Width bytes. The
// gradients of row y, which give its keys, come after the luminance of row
// y + 3, so every key row is written into pixels already read, and while they
// are still in the cache. The rows must start on even addresses, an even
// number of bytes apart.
inline TKeyRows KeyRowsInPixels(const TEdgeRows& rows) noexcept {
    return {reinterpret_cast<std::uint16_t*>(rows.Top), rows.Stride / 2};
}

} // namespace Edge
