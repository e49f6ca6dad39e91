// Reads a BMP file, putting large uncompressed pixel data straight into the
// picture's buffer rather than through a copy of the whole file.
#pragma once

#include "BmpError.h"
#include "BmpImage.h"

#include <string>

namespace Bmp {

// As ReadBmp over the file's bytes. Throws EFOpenError when the file cannot be
// opened, EReadError when reading fails, std::bad_alloc.
Error ReadBmpFile(const std::string& path, Image& image);

} // namespace Bmp
