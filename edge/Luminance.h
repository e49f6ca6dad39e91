// Moving between the picture's 24-bit rows and the planes: the luminance step
// at the start of the pass and the write-back of the edge map at its end.
#pragma once

#include "Graphics.h"

#include <cstdint>

// Integer luminance of one pixel: (28 B + 151 G + 77 R) / 256, rounded down.
constexpr std::int32_t Luminance(std::uint8_t Blue, std::uint8_t Green, std::uint8_t Red) {
    const std::int32_t sum = 28 * Blue + 151 * Green + 77 * Red;
    return sum / 256;
}

// Stores the luminance of every pixel of WorkBitmap, a pf24bit picture, in
// GrayPlane and EdgePlane, both WorkBitmap's size.
void ComputeLuminance(const TBitmap& WorkBitmap, std::int32_t* const* GrayPlane,
                      std::int32_t* const* EdgePlane);

// Writes the low eight bits of every EdgePlane cell into all three bytes of the
// matching pixel of WorkBitmap, a pf24bit picture of EdgePlane's size.
void WriteBackEdges(const std::int32_t* const* EdgePlane, TBitmap& WorkBitmap);
