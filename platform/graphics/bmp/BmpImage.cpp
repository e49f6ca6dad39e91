#include "BmpImage.h"

#include <climits>
#include <cstring>
#include <new>

namespace Platform::Bmp {

int BitsPerPixel(TPixelFormat format) noexcept {
    switch (format) {
    case pf1bit:
        return 1;
    case pf2bit:
        return 2;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf16bit:
        return 16;
    case pf32bit:
        return 32;
    case pfDevice:
    case pf24bit:
        break;
    }
    return 24;
}

std::size_t RowStride(int width, int bitsPerPixel) noexcept {
    const auto bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel);
    return static_cast<std::size_t>((bits + 31) / 32 * 4);
}

std::size_t RowBytes(int width, int bitsPerPixel) noexcept {
    const auto bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel);
    return static_cast<std::size_t>((bits + 7) / 8);
}

bool SizeCanBeHeld(std::int64_t width, std::int64_t height, std::uint64_t maxPixels) noexcept {
    if (width < 0 || height < 0 || width > INT_MAX || height > INT_MAX ||
        static_cast<std::uint64_t>(width) > maxPixels ||
        static_cast<std::uint64_t>(height) > maxPixels) {
        return false;
    }
    // Each side is below 2^31: the product cannot overflow.
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= maxPixels;
}

namespace {

// Rows are cleared only when black is asked for.
TBmpImage Shape(int width, int height, TPixelFormat format, bool black) {
    TBmpImage image;
    image.Width = width;
    image.Height = height;
    image.Format = format;
    image.Stride = RowStride(width, BitsPerPixel(format));
    const std::size_t bytes = image.Stride * static_cast<std::size_t>(height);
    image.Pixels = black ? THugePageBlock::AllocateZeroed(bytes) : THugePageBlock::Allocate(bytes);
    if (bytes != 0 && !image.Pixels) {
        throw std::bad_alloc();
    }
    return image;
}

} // namespace

TBmpImage AllocateImage(int width, int height, TPixelFormat format) {
    // Rows with padding come cleared whole: a large block is mapped fresh and
    // so cleared already, where clearing each row's few bytes of padding would
    // cost a call a row, most of the time of a picture a pixel or two wide.
    const bool padded =
        RowBytes(width, BitsPerPixel(format)) < RowStride(width, BitsPerPixel(format));
    return Shape(width, height, format, padded);
}

TBmpImage AllocateBlackImage(int width, int height, TPixelFormat format) {
    return Shape(width, height, format, true);
}

TBmpImage CopyImage(const TBmpImage& source) {
    TBmpImage copy = Shape(source.Width, source.Height, source.Format, false);
    copy.Palette = source.Palette;
    copy.Masks = source.Masks;
    if (copy.Pixels) {
        std::memcpy(copy.Pixels.Data(), source.Pixels.Data(),
                    source.Stride * static_cast<std::size_t>(source.Height));
    }
    return copy;
}

} // namespace Platform::Bmp
