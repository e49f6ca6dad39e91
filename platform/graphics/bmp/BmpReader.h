// Reading a BMP picture from memory or from a file.
#pragma once

#include "BmpImage.h"

#include <cstdint>
#include <span>
#include <string>

namespace Platform::Bmp {

// The picture of a whole BMP file held in memory, or of the file at path:
// palette formats and 16/32-bit formats as stored (with their palette or
// masks), RLE pictures as pf24bit. Uncompressed pixel data that the file does
// not hold in full is found before the picture is allocated; large
// uncompressed files are read straight into the picture.
//
// Throws EFOpenError "Cannot open file <path>", EReadError "Stream read
// error", EInvalidGraphic "Bitmap image is not valid", and std::bad_alloc
// when memory for a size under MaxPixels cannot be had.
TBmpImage ReadBmp(std::span<const std::uint8_t> file);
TBmpImage ReadBmpFile(const std::string& path);

} // namespace Platform::Bmp
