// The file header and every published form of the info header, reduced to
// the few facts the pixel decoders need; the rules of channel masks.
#pragma once

#include "BmpImage.h"
#include "PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Platform::Bmp {

enum class TPixelCoding { Plain, Rle8, Rle4 };

struct TBmpLayout {
    int Width = 0;
    // Always positive; TopDown tells the row order.
    int Height = 0;
    bool TopDown = false;
    int BitsPerPixel = 0;
    TPixelCoding Coding = TPixelCoding::Plain;
    // Only for 1- to 8-bit pictures; may be shorter than 2^bits.
    std::vector<TRGBQuad> Palette;
    // Only for 16- and 32-bit pictures: defaults or the bit fields, validated.
    TColorMasks Masks;
    // Where the pixel data begins in the file; may lie beyond its end.
    std::uint64_t PixelOffset = 0;
};

// Reads and checks the headers, bit-field masks and colour table. Everything
// the headers claim is checked against the data's length before it is read,
// and the size against MaxPixels. The signature is checked as soon as two
// bytes are there. When the data ends too soon (Truncated), needed, if
// given, is the length the next step of the check needs: a stream is read
// that far and checked again, so that no byte is asked for before the bytes
// already there have passed.
TBmpError ParseHeaders(std::span<const std::uint8_t> file, TBmpLayout& layout,
                       std::uint64_t* needed = nullptr, std::uint64_t maxPixels = MaxPixels);

// Every header, the bit-field masks and the largest colour table lie within
// the first 14 + 124 + 16 + 1024 bytes: ParseHeaders reads no further.
inline constexpr std::size_t HeadersReach = 2048;

// 16 bits: 5-5-5 (the top bit unused); 32 bits: 8-8-8 (the top byte unused).
TColorMasks DefaultMasks(int bitsPerPixel) noexcept;

// Every nonzero mask is one run of adjacent bits inside the pixel's bits, and
// no two masks share a bit. A zero mask is an absent channel.
bool MasksAreValid(const TColorMasks& masks, int bitsPerPixel) noexcept;

} // namespace Platform::Bmp
