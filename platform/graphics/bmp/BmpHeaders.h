// The file header and every published form of the info header, reduced to
// the few facts the decoders need.
#pragma once

#include "BmpError.h"
#include "Graphics.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Bmp {

enum class PixelCoding { Plain, Rle8, Rle4 };

struct Layout {
    int Width = 0;
    // Always positive; TopDown tells the row order.
    int Height = 0;
    bool TopDown = false;
    int BitsPerPixel = 0;
    PixelCoding Coding = PixelCoding::Plain;
    // Only for 1- to 8-bit pictures; may be shorter than 2^bits.
    std::vector<TRGBQuad> Palette;
    // Only for 16- and 32-bit pictures: defaults or the bit fields, validated.
    TColorMasks Masks;
    // Where the pixel data begins in the file; may lie beyond its end.
    std::uint64_t PixelOffset = 0;
};

// Reads and checks the headers, bit-field masks and colour table. Everything
// the headers claim is checked against the data's length before it is read,
// and the size against MaxPixels.
Error ParseHeaders(std::span<const std::uint8_t> file, Layout& layout);

} // namespace Bmp
