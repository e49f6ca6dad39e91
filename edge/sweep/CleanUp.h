// The clean-up of stage 4, shared by both sweeps: the edge bits take tracing's
// marks and the pixels that hold 255 before it, and nothing else, since the
// picture is written from the bits at the end. Smoothed cells never exceed
// 250, so only cells of the unsmoothed frame can hold 255 before tracing.
#pragma once

#include "Definition.h"
#include "EdgeBits.h"
#include "Rows.h"

#include <cstdint>

namespace Edge {

// Rows and columns along each side that smoothing leaves as they are.
inline constexpr int UnsmoothedFrame = static_cast<int>(GaussianMask.size()) / 2;

// Sets the pixels of row y that hold 255 in cells (EdgePlane's row as
// smoothing leaves it), each in the plane of its code in flags: every pixel
// of an unsmoothed row, the frame's columns of any other.
inline void MarkWhiteCells(const TEdgeBits& edges, int y, const std::uint8_t* cells,
                           const std::uint8_t* flags, int width, bool unsmoothedRow) noexcept {
    const auto markWhite = [&](int x) {
        if (cells[x] == 255)
            edges.Set(flags[x] & Rows::CodeIndexBits, y, x);
    };
    if (unsmoothedRow) {
        for (int x = 0; x < width; ++x)
            markWhite(x);
        return;
    }
    for (int x = 0; x < UnsmoothedFrame; ++x) {
        markWhite(x);
        markWhite(width - 1 - x);
    }
}

} // namespace Edge
