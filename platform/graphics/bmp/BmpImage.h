// The picture as the graphics classes hold it, the rules of its size and
// rows, and how a decoder fails.
#pragma once

#include "HugePageBlock.h"
#include "PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform::Bmp {

// How decoding fails. BmpReader.cpp turns each into the platform's exception.
enum class TBmpError {
    None,
    // The file cannot be opened, or is a folder: "Cannot open file %s".
    CannotOpen,
    // Reading fails: "Stream read error".
    ReadFailed,
    // The data ends before its headers, colour table or pixels do: "Stream
    // read error".
    Truncated,
    // The headers describe no picture this reader can hold: "Bitmap image is
    // not valid".
    Invalid,
};

// No picture larger than this many pixels is held (16384 x 16384; 805 MB at
// 24 bits). RLE data can describe a huge area in a few bytes, so every decoder
// refuses larger sizes before it allocates anything.
inline constexpr std::uint64_t MaxPixels = std::uint64_t{1} << 28;

int BitsPerPixel(TPixelFormat format) noexcept;

// Bytes from one row to the next: the row's bits rounded up to whole 4-byte
// words, as in a BMP file. Width must not be negative.
std::size_t RowStride(int width, int bitsPerPixel) noexcept;
// Bytes a row's pixels occupy, without padding.
std::size_t RowBytes(int width, int bitsPerPixel) noexcept;

// True when width x height pixels fit under maxPixels (and neither is
// negative nor above 2^31 - 1).
bool SizeCanBeHeld(std::int64_t width, std::int64_t height,
                   std::uint64_t maxPixels = MaxPixels) noexcept;

// Rows are stored bottom row first, each Stride bytes long, as in a bottom-up
// BMP file: such a file's pixel data is the buffer as it stands, so it can be
// read straight into place.
struct TBmpImage {
    int Width = 0;
    int Height = 0;
    TPixelFormat Format = pf24bit;
    std::size_t Stride = 0;
    THugePageBlock Pixels;
    std::vector<TRGBQuad> Palette;
    TColorMasks Masks;

    // Row y counted from the top.
    std::uint8_t* Row(int y) noexcept { return Pixels.Data() + Offset(y); }
    const std::uint8_t* Row(int y) const noexcept { return Pixels.Data() + Offset(y); }

private:
    std::size_t Offset(int y) const noexcept {
        return static_cast<std::size_t>(Height - 1 - y) * Stride;
    }
};

// A picture of the given size and format whose rows the caller fills; the
// padding after each row is cleared. Throws std::bad_alloc when the
// memory cannot be had; the caller checks SizeCanBeHeld first.
TBmpImage AllocateImage(int width, int height, TPixelFormat format);
// The same with every byte cleared: black, or index 0 of a palette.
TBmpImage AllocateBlackImage(int width, int height, TPixelFormat format);

// A deep copy: own pixels, same palette and masks.
TBmpImage CopyImage(const TBmpImage& source);

} // namespace Platform::Bmp
