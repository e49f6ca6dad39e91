// Reading a BMP picture from memory, a file or any byte source.
#pragma once

#include "BmpImage.h"
#include "ByteSource.h"

#include <cstdint>
#include <span>
#include <string>

namespace Platform::Bmp {

// The picture of a BMP file: palette formats and 16/32-bit formats as stored
// (with their palette or masks), RLE pictures as pf24bit.
//
// The file is read as a stream that is checked as it comes: the signature
// first, then each header as far as the one before it says, then the pixel
// data, and never more bytes than the headers declare (uncompressed: the
// rows; RLE: up to its end-of-bitmap code within RleDataBound), so memory is
// the picture the headers declare, under MaxPixels, plus a constant.
// Uncompressed rows are read straight into the picture; where the source
// knows its length (memory, a regular file) pixel data it does not hold in
// full is found before the picture is allocated.
//
// ReadBmpFile reads regular files only: anything else (a folder, FIFO,
// device or socket) is "Cannot open file", found at once, without waiting
// for or reading from it.
//
// Throws EFOpenError "Cannot open file <path>", EReadError "Stream read
// error" (the source's Error() then tells a failed read from an early end),
// EInvalidGraphic "Bitmap image is not valid", and std::bad_alloc when
// memory for a size under MaxPixels cannot be had.
TBmpImage ReadBmp(std::span<const std::uint8_t> file);
TBmpImage ReadBmp(TByteSource& source);
TBmpImage ReadBmpFile(const std::string& path);

} // namespace Platform::Bmp
