// Uncompressed pixel rows (with palette, bit fields or 24 bits), kept in the
// file's own format.
#pragma once

#include "BmpError.h"
#include "BmpHeaders.h"
#include "BmpImage.h"

#include <cstdint>
#include <span>

namespace Bmp {

// The bytes the pixel data must hold: every row padded, except that the last
// one may lack its padding.
std::uint64_t PlainPixelBytes(const Layout& layout) noexcept;

// The zeroed picture a plain layout describes, with its palette (taken from
// layout) and masks. Throws std::bad_alloc.
Image AllocatePlain(Layout& layout);

// Where file row r (counted in file order) lies in the picture's buffer.
std::size_t PlainRowOffset(const Layout& layout, int fileRow) noexcept;

// Decodes pixel data held in memory, which starts at the layout's pixel
// offset. Truncated when it holds fewer than PlainPixelBytes.
Error DecodePlainRows(std::span<const std::uint8_t> pixels, Layout& layout, Image& image);

} // namespace Bmp
