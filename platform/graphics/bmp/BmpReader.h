// Decodes a whole BMP file held in memory.
#pragma once

#include "BmpError.h"
#include "BmpImage.h"

#include <cstdint>
#include <span>

namespace Bmp {

// On success image holds the picture: palette formats and 16/32-bit formats
// as stored (with their palette or masks), RLE pictures as pf24bit. On
// failure image is left as it was. Uncompressed pixel data that the file does
// not hold in full is Truncated, checked before anything is allocated. Throws
// std::bad_alloc when memory for a size under MaxPixels cannot be had.
Error ReadBmp(std::span<const std::uint8_t> file, Image& image);

} // namespace Bmp
