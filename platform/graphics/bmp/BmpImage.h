// The pixels of one picture as the graphics classes hold them, and the
// allocation rules every decoder and conversion goes through.
#pragma once

#include "Graphics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace Bmp {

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

// True when width x height pixels fit under MaxPixels (and neither is negative).
bool SizeCanBeHeld(std::int64_t width, std::int64_t height) noexcept;

// Asks for transparent huge pages on the whole 2 MiB pages inside a block of
// bytes that nothing has touched yet. On these machines the first touch of a
// fresh 4 KiB page costs far more than the work done on it, and a picture of
// tens of megabytes is thousands of them. Only advice: the block works either
// way.
void AdviseHugePages(void* block, std::size_t bytes) noexcept;

// An uninitialised block for free(), or nullptr. A block of a megabyte or more
// starts on a huge-page boundary and is advised for huge pages, so that even a
// picture of a few megabytes is faulted in a page or two at a time.
std::uint8_t* AllocateBlock(std::size_t bytes) noexcept;

struct FreeDeleter {
    void operator()(std::uint8_t* block) const noexcept { std::free(block); }
};
using PixelBuffer = std::unique_ptr<std::uint8_t[], FreeDeleter>;

// Rows are stored bottom row first, each Stride bytes long, as in a bottom-up
// BMP file: such a file's pixel data is the buffer as it stands, so it can be
// read straight into place.
struct Image {
    int Width = 0;
    int Height = 0;
    TPixelFormat Format = pf24bit;
    std::size_t Stride = 0;
    PixelBuffer Pixels;
    std::vector<TRGBQuad> Palette;
    TColorMasks Masks;

    // Row y counted from the top.
    std::uint8_t* Row(int y) noexcept { return Pixels.get() + Offset(y); }
    const std::uint8_t* Row(int y) const noexcept { return Pixels.get() + Offset(y); }

private:
    std::size_t Offset(int y) const noexcept {
        return static_cast<std::size_t>(Height - 1 - y) * Stride;
    }
};

// A zeroed picture of the given size and format. Throws std::bad_alloc when
// the memory cannot be had; the caller checks SizeCanBeHeld first.
Image AllocateImage(int width, int height, TPixelFormat format);

// A deep copy: own pixels, same palette and masks.
Image CopyImage(const Image& source);

} // namespace Bmp
