// Where the pass keeps the keys of the magnitudes (MagnitudeKey.h): a plane of
// their own, or, when the picture takes its own edge map, rows of the picture
// the sweep has already read.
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

// Key rows inside the pixels of rows of pixelBytes bytes a pixel, 3 or more,
// width apart. The gradients of row y, which give its keys, come after the
// luminance of row y + 3, and 2 width bytes a row fall behind pixelBytes *
// width bytes a row: every key row lies in pixels of rows already read. With
// rows going up in memory, key row 0 starts the first row; with rows going
// down, it ends the first row's pixels and the key rows go down from there.
// Either way every key row lies within the rows' pixels, on an even address.
inline TKeyRows KeyRowsInPixels(const TSourceRows& source, int width, int pixelBytes) noexcept {
    const auto top = reinterpret_cast<std::uintptr_t>(source.Top);
    const auto keyBytes = 2 * static_cast<std::uintptr_t>(width);
    if (source.Stride > 0)
        return {reinterpret_cast<std::uint16_t*>((top + 1) & ~std::uintptr_t{1}), width};
    const std::uintptr_t firstRowEnd =
        top + static_cast<std::uintptr_t>(pixelBytes) * static_cast<std::uintptr_t>(width);
    return {reinterpret_cast<std::uint16_t*>((firstRowEnd - keyBytes) & ~std::uintptr_t{1}),
            -static_cast<std::ptrdiff_t>(width)};
}

} // namespace Edge
