// Encodes a 24-bit picture as a plain BMP file.
#pragma once

#include "BmpImage.h"
#include "Classes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Platform::Bmp {

// Writes source, a pf24bit picture, to stream as a bottom-up 24-bit BMP with a
// 40-byte info header and no colour table, row padding as zeros. Rows go out
// through a block of a megabyte, so a large picture needs no second copy of
// its pixels in memory.
void WriteBmp24(const TBmpImage& source, TStream& stream);

// The length of that file.
std::size_t Bmp24FileSize(const TBmpImage& source);

// The file and info headers of that file for a picture of width x height,
// for a writer that puts its rows in place itself: rows of
// RowStride(width, 24) bytes follow, bottom row first. Throws
// std::length_error when the file would pass the 4 GB a BMP can hold.
inline constexpr std::size_t Bmp24HeaderBytes = 14 + 40;
std::array<std::uint8_t, Bmp24HeaderBytes> Bmp24Headers(int width, int height);

} // namespace Platform::Bmp
