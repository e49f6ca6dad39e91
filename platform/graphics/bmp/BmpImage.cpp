#include "BmpImage.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace Bmp {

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

bool SizeCanBeHeld(std::int64_t width, std::int64_t height) noexcept {
    if (width < 0 || height < 0 || width > static_cast<std::int64_t>(MaxPixels) ||
        height > static_cast<std::int64_t>(MaxPixels)) {
        return false;
    }
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= MaxPixels;
}

void AdviseHugePages(void* block, std::size_t bytes) noexcept {
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t start = (first + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (first + bytes) & ~(hugePage - 1);
    if (block != nullptr && end > start) {
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
}

std::uint8_t* AllocateBlock(std::size_t bytes) noexcept {
    constexpr std::size_t largeBlock = std::size_t{1} << 20;
    constexpr std::size_t hugePage = std::size_t{2} << 20;
    if (bytes < largeBlock || bytes > SIZE_MAX - hugePage) {
        return static_cast<std::uint8_t*>(std::malloc(bytes));
    }
    const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void* block = nullptr;
    if (::posix_memalign(&block, hugePage, rounded) != 0) {
        return nullptr;
    }
    AdviseHugePages(block, rounded);
    return static_cast<std::uint8_t*>(block);
}

namespace {

// calloc: large blocks come as fresh zero pages, so a picture only costs
// memory for the rows that are written.
PixelBuffer AllocateZeroed(std::size_t bytes) {
    if (bytes == 0) {
        return {};
    }
    PixelBuffer block(static_cast<std::uint8_t*>(std::calloc(bytes, 1)));
    if (!block) {
        throw std::bad_alloc();
    }
    AdviseHugePages(block.get(), bytes);
    return block;
}

} // namespace

Image AllocateImage(int width, int height, TPixelFormat format) {
    Image image;
    image.Width = width;
    image.Height = height;
    image.Format = format;
    image.Stride = RowStride(width, BitsPerPixel(format));
    image.Pixels = AllocateZeroed(image.Stride * static_cast<std::size_t>(height));
    return image;
}

Image CopyImage(const Image& source) {
    Image copy;
    copy.Width = source.Width;
    copy.Height = source.Height;
    copy.Format = source.Format;
    copy.Stride = source.Stride;
    copy.Palette = source.Palette;
    copy.Masks = source.Masks;
    const std::size_t bytes = source.Stride * static_cast<std::size_t>(source.Height);
    if (bytes != 0) {
        copy.Pixels.reset(AllocateBlock(bytes));
        if (!copy.Pixels) {
            throw std::bad_alloc();
        }
        std::memcpy(copy.Pixels.get(), source.Pixels.get(), bytes);
    }
    return copy;
}

} // namespace Bmp
