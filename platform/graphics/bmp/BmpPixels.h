// Pixel data into pictures: uncompressed rows kept in the file's own format,
// RLE decoded to 24 bits; and any held picture converted to 24 bits.
#pragma once

#include "BmpHeaders.h"
#include "BmpImage.h"
#include "BmpInput.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Platform::Bmp {

// The bytes uncompressed pixel data must hold: every row padded, except that
// the last one may lack its padding.
std::uint64_t PlainPixelBytes(const TBmpLayout& layout) noexcept;

// The picture a plain layout describes, rows still to be filled, with its
// palette (taken from layout) and masks. Throws std::bad_alloc.
TBmpImage AllocatePlain(TBmpLayout& layout);

// Fills the rows of image, made by AllocatePlain, from uncompressed pixel
// data. Bottom-up rows are in the buffer's own order and come in one piece;
// top-down rows come one at a time, each to its mirrored place. fetch(into,
// at, bytes) copies bytes from offset at of the pixel data into into, or
// says why it cannot.
template <typename TFetch>
TBmpError FillPlainRows(const TBmpLayout& layout, TBmpImage& image, TFetch fetch) {
    if (!layout.TopDown) {
        return fetch(image.Pixels.Data(), 0, static_cast<std::size_t>(PlainPixelBytes(layout)));
    }
    const std::size_t rowBytes = RowBytes(layout.Width, layout.BitsPerPixel);
    for (int fileRow = 0; fileRow < layout.Height; ++fileRow) {
        const std::uint64_t at = std::uint64_t{image.Stride} * static_cast<std::uint64_t>(fileRow);
        if (const TBmpError error = fetch(image.Row(fileRow), at, rowBytes);
            error != TBmpError::None) {
            return error;
        }
    }
    return TBmpError::None;
}

// The most RLE data a picture of the layout's size is read for: two bytes
// for every pixel (runs of one, the costliest way to code a row) and eight
// for the line ends and moves of every row, plus 64 KiB. No encoder needs
// more; data that goes on past it without ending is not valid, so an endless
// stream is never read for ever.
std::uint64_t RleDataBound(const TBmpLayout& layout) noexcept;

// Decodes the pixel data at the layout's pixel offset, which must not lie
// behind input's position: plain pixels as stored, RLE pictures as pf24bit.
// Reads no further than the pixels need: PlainPixelBytes, or up to the RLE
// data's end-of-bitmap code within RleDataBound. Truncated when the data
// ends first (found before the picture is allocated where the input knows
// its length), ReadFailed when reading fails. On failure image is left as
// it was. Throws std::bad_alloc.
TBmpError DecodePixels(TBmpInput& input, TBmpLayout& layout, TBmpImage& image);

// One row of a picture of bitsPerPixel in 24 bits, by the rules of
// ConvertTo24: palette indexes through palette, 16- and 32-bit pixels
// through masks; 24-bit rows as they are.
class TRowConverter {
public:
    TRowConverter(int bitsPerPixel, const std::vector<TRGBQuad>& palette, const TColorMasks& masks);
    ~TRowConverter();
    TRowConverter(const TRowConverter&) = delete;
    TRowConverter& operator=(const TRowConverter&) = delete;

    // width pixels of in into out, 3 bytes a pixel.
    void operator()(const std::uint8_t* in, int width, std::uint8_t* out) const noexcept;

private:
    struct TTables;
    int Bits;
    std::unique_ptr<TTables> Tables;
};

// Palette formats go through the palette (indexes beyond it are black),
// 16- and 32-bit formats through their masks with each channel scaled to
// 0..255; alpha is dropped. A pf24bit source gives a copy. Throws
// std::bad_alloc.
TBmpImage ConvertTo24(const TBmpImage& source);

} // namespace Platform::Bmp
