/*
 * Turns a picture of any held format into a new one with three bytes a pixel, in the order blue,
 * green, red. ConvertTo24 copies what already has that layout, and otherwise allocates the target
 * and picks one of two row loops, by palette or by channel masks. The source is never changed.
 */
#include "BmpConvert.h"

#include "BmpMasks.h"

#include <algorithm>
#include <array>

namespace Bmp {

namespace {

void ConvertIndexed(const Image& source, Image& target) {
    // All 256 entries start as black and the palette overwrites the first ones. An index is at
    // most 255, so a short palette needs no check in the pixel loops.
    std::array<std::array<std::uint8_t, 3>, 256> colors{};
    const std::size_t count = std::min(source.Palette.size(), colors.size());
    for (std::size_t i = 0; i < count; ++i) {
        colors[i] = {source.Palette[i].Blue, source.Palette[i].Green, source.Palette[i].Red};
    }
    const int bits = BitsPerPixel(source.Format);
    if (bits == 8) {
        // The common case, without the bit arithmetic of packed indexes.
        for (int y = 0; y < source.Height; ++y) {
            const std::uint8_t* in = source.Row(y);
            std::uint8_t* out = target.Row(y);
            for (int x = 0; x < source.Width; ++x, out += 3) {
                const auto& color = colors[in[x]];
                out[0] = color[0];
                out[1] = color[1];
                out[2] = color[2];
            }
        }
        return;
    }
    const int perByte = 8 / bits;
    const unsigned indexMask = (1u << bits) - 1;
    for (int y = 0; y < source.Height; ++y) {
        const std::uint8_t* in = source.Row(y);
        std::uint8_t* out = target.Row(y);
        for (int x = 0; x < source.Width; ++x) {
            // The leftmost pixel sits in the highest bits. With 4 bits, x = 0 gives shift 8 - 4 *
            // 1 = 4 and x = 1 gives 0; with 1 bit, x = 0 gives 7.
            const int shift = 8 - bits * (x % perByte + 1);
            const auto& color = colors[(in[x / perByte] >> shift) & indexMask];
            out[0] = color[0];
            out[1] = color[1];
            out[2] = color[2];
            out += 3;
        }
    }
}

// Builds each pixel from its bytes, lowest first, then lets the three masks pick the channels.
// With 2 bytes, 1F 7C becomes 0x7C1F, which under the masks 7C00, 03E0 and 001F is full red and
// blue without green.
template <int BytesPerPixel>
void ConvertMasked(const Image& source, Image& target) {
    const ChannelScale red(source.Masks.Red);
    const ChannelScale green(source.Masks.Green);
    const ChannelScale blue(source.Masks.Blue);
    for (int y = 0; y < source.Height; ++y) {
        const std::uint8_t* in = source.Row(y);
        std::uint8_t* out = target.Row(y);
        for (int x = 0; x < source.Width; ++x) {
            std::uint32_t pixel = 0;
            for (int i = 0; i < BytesPerPixel; ++i) {
                pixel |= std::uint32_t{in[i]} << (8 * i);
            }
            out[0] = blue(pixel);
            out[1] = green(pixel);
            out[2] = red(pixel);
            in += BytesPerPixel;
            out += 3;
        }
    }
}

} // namespace

Image ConvertTo24(const Image& source) {
    if (source.Format == pf24bit || source.Format == pfDevice) {
        Image copy = CopyImage(source);
        // A pfDevice picture is copied with its pixels unchanged, so only the label has to be set;
        // 24-bit pixels use neither palette nor masks.
        copy.Format = pf24bit;
        copy.Palette.clear();
        copy.Masks = {};
        return copy;
    }
    Image target = AllocateImage(source.Width, source.Height, pf24bit);
    switch (source.Format) {
    case pf16bit:
        ConvertMasked<2>(source, target);
        break;
    case pf32bit:
        ConvertMasked<4>(source, target);
        break;
    // Only the palette formats of 1, 2, 4 and 8 bits get here.
    default:
        ConvertIndexed(source, target);
        break;
    }
    return target;
}

} // namespace Bmp
