/*
 * Copies uncompressed rows from memory into a picture of the same bit depth, stored bottom row
 * first. The length is checked first, then the picture is allocated and filled, and only a
 * finished one replaces the caller's. Bottom-up data goes over in one block, top-down data row by
 * row to mirrored places.
 */
#include "BmpPlainRows.h"

#include <algorithm>
#include <cstring>

namespace Bmp {

namespace {

TPixelFormat FormatOfBits(int bits) noexcept {
    switch (bits) {
    case 1:
        return pf1bit;
    case 2:
        return pf2bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16:
        return pf16bit;
    case 32:
        return pf32bit;
    default:
        return pf24bit;
    }
}

} // namespace

std::uint64_t PlainPixelBytes(const Layout& layout) noexcept {
    const std::uint64_t stride = RowStride(layout.Width, layout.BitsPerPixel);
    // Height must be at least 1, or the subtraction wraps. Three 24-bit pixels by two rows need 12
    // + 9 = 21 bytes.
    return stride * (static_cast<std::uint64_t>(layout.Height) - 1) +
           RowBytes(layout.Width, layout.BitsPerPixel);
}

Image AllocatePlain(Layout& layout) {
    Image image = AllocateImage(layout.Width, layout.Height, FormatOfBits(layout.BitsPerPixel));
    // Leaves the layout without its palette, so a layout serves for one picture.
    image.Palette = std::move(layout.Palette);
    image.Masks = layout.Masks;
    return image;
}

std::size_t PlainRowOffset(const Layout& layout, int fileRow) noexcept {
    // In a top-down file of 4 rows, file row 0 goes to buffer row 3.
    const int bufferRow = layout.TopDown ? layout.Height - 1 - fileRow : fileRow;
    return static_cast<std::size_t>(bufferRow) * RowStride(layout.Width, layout.BitsPerPixel);
}

Error DecodePlainRows(std::span<const std::uint8_t> pixels, Layout& layout, Image& image) {
    if (pixels.size() < PlainPixelBytes(layout)) {
        return Error::Truncated;
    }
    Image decoded = AllocatePlain(layout);
    if (!layout.TopDown) {
        // Bottom-up rows are in the buffer's own order: one copy.
        std::memcpy(decoded.Pixels.get(), pixels.data(), PlainPixelBytes(layout));
    } else {
        const std::size_t stride = decoded.Stride;
        const std::size_t rowBytes = RowBytes(layout.Width, layout.BitsPerPixel);
        for (int fileRow = 0; fileRow < layout.Height; ++fileRow) {
            // Copies no padding, since the last row may end without it.
            std::memcpy(decoded.Pixels.get() + PlainRowOffset(layout, fileRow),
                        pixels.data() + stride * static_cast<std::size_t>(fileRow), rowBytes);
        }
    }
    image = std::move(decoded);
    return Error::None;
}

} // namespace Bmp
