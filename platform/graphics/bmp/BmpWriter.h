// Encodes a 24-bit picture as a plain BMP file.
#pragma once

#include "BmpImage.h"
#include "Classes.h"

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

} // namespace Platform::Bmp
