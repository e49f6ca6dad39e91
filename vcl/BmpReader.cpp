/*
 * Decodes a BMP file held in memory into an Image. The headers are parsed into a Layout first; its
 * offset selects the pixel data and its coding decides between copying plain rows and run-length
 * decoding. Failures come back as Error values, and the plain path assigns the caller's image only
 * once all rows are copied.
 */
#include "BmpReader.h"

#include "BmpHeaders.h"
#include "BmpRle.h"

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

// Rows are stored exactly as in the file, so each is one copy. The last row
// may lack its padding.
Error DecodePlainRows(std::span<const std::uint8_t> pixels, Layout& layout, Image& image) {
    const std::size_t stride = RowStride(layout.Width, layout.BitsPerPixel);
    const std::size_t rowBytes = RowBytes(layout.Width, layout.BitsPerPixel);
    // Full strides for all rows but the last, which counts without padding: 3 pixels at 24 bits
    // take 9 bytes in a stride of 12, so two rows need 12 + 9 = 21. The product is formed in 64
    // bits.
    const std::uint64_t needed = std::uint64_t{stride} * (layout.Height - 1u) + rowBytes;
    if (pixels.size() < needed) {
        return Error::Truncated;
    }
    Image decoded = AllocateImage(layout.Width, layout.Height, FormatOfBits(layout.BitsPerPixel));
    decoded.Palette = std::move(layout.Palette);
    decoded.Masks = layout.Masks;
    for (int fileRow = 0; fileRow < layout.Height; ++fileRow) {
        // Unless the layout is top-down, the file starts with the bottom row: with a height of 4,
        // file row 0 goes to y = 3.
        const int y = layout.TopDown ? fileRow : layout.Height - 1 - fileRow;
        std::memcpy(decoded.Row(y), pixels.data() + stride * static_cast<std::size_t>(fileRow),
                    rowBytes);
    }
    image = std::move(decoded);
    return Error::None;
}

} // namespace

Error ReadBmp(std::span<const std::uint8_t> file, Image& image) {
    Layout layout;
    if (const Error error = ParseHeaders(file, layout); error != Error::None) {
        return error;
    }
    // An offset equal to the file size passes and gives an empty span; a larger one would be
    // outside what subspan allows.
    if (layout.PixelOffset > file.size()) {
        return Error::Truncated;
    }
    const auto pixels = file.subspan(static_cast<std::size_t>(layout.PixelOffset));
    if (layout.Coding == PixelCoding::Plain) {
        return DecodePlainRows(pixels, layout, image);
    }
    return DecodeRle(pixels, layout.Width, layout.Height, layout.Coding == PixelCoding::Rle4,
                     layout.Palette, image);
}

} // namespace Bmp
