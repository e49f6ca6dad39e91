// Encodes a 24-bit picture as a plain BMP file.
#pragma once

#include "BmpImage.h"
#include "Classes.h"

#include <cstdint>
#include <vector>

namespace Bmp {

// A bottom-up 24-bit BMP with a 40-byte info header and no colour table;
// row padding is written as zeros. source must be pf24bit.
std::vector<std::uint8_t> EncodeBmp24(const Image& source);

// The same file, written to stream a block of rows at a time: a large
// picture needs no second copy of its pixels in memory.
void WriteBmp24(const Image& source, TStream& stream);

} // namespace Bmp
