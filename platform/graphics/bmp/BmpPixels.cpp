#include "BmpPixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace Platform::Bmp {

namespace {

// Blue, green, red of every index a palette picture may hold; indexes beyond
// the palette stay black.
using TBgr = std::array<std::uint8_t, 3>;
using TPaletteColors = std::array<TBgr, 256>;

TPaletteColors PaletteColors(const std::vector<TRGBQuad>& palette) noexcept {
    TPaletteColors colors{};
    const std::size_t count = std::min(palette.size(), colors.size());
    for (std::size_t i = 0; i < count; ++i) {
        colors[i] = {palette[i].Blue, palette[i].Green, palette[i].Red};
    }
    return colors;
}

// Extracts one channel from a pixel and scales it to 0..255 as
// round(v * 255 / max), where max is the channel's largest value.
class TChannelScale {
public:
    explicit TChannelScale(std::uint32_t mask) : Mask(mask) {
        if (mask == 0) {
            return;
        }
        Shift = std::countr_zero(mask);
        Max = mask >> Shift;
        if (Max <= 0xFFFF) {
            Table.resize(std::size_t{Max} + 1);
            for (std::uint32_t value = 0; value <= Max; ++value) {
                Table[value] = Scale(value);
            }
        }
    }

    std::uint8_t operator()(std::uint32_t pixel) const noexcept {
        const std::uint32_t value = (pixel & Mask) >> Shift;
        return Table.empty() ? Scale(value) : Table[value];
    }

private:
    std::uint8_t Scale(std::uint32_t value) const noexcept {
        if (Max == 0) {
            return 0;
        }
        const std::uint64_t max = Max;
        return static_cast<std::uint8_t>((std::uint64_t{value} * 255 + max / 2) / max);
    }

    std::uint32_t Mask = 0;
    int Shift = 0;
    std::uint32_t Max = 0;
    // Precomputed for channels of up to 16 bits, which is every channel of a
    // 16-bit picture and all common 32-bit ones.
    std::vector<std::uint8_t> Table;
};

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

// Paints pixels left to right from a cursor; rows count from the bottom as in
// the file. Nothing outside the picture is ever written.
class TRleCanvas {
public:
    TRleCanvas(TBmpImage& image, const std::vector<TRGBQuad>& palette)
        : Target(image), Colors(PaletteColors(palette)) {}

    bool Finished() const noexcept { return Y >= Target.Height; }

    void Paint(std::uint8_t index) noexcept {
        if (X < Target.Width) {
            std::memcpy(Target.Row(Target.Height - 1 - Y) + 3 * static_cast<std::size_t>(X),
                        Colors[index].data(), 3);
            ++X;
        }
    }

    void EndOfLine() noexcept {
        X = 0;
        ++Y;
    }

    void Move(int dx, int dy) noexcept {
        X = std::min(X + dx, Target.Width);
        Y = std::min(Y + dy, Target.Height);
    }

private:
    TBmpImage& Target;
    TPaletteColors Colors;
    int X = 0;
    int Y = 0;
};

enum TEscape : std::uint8_t { EndOfLine = 0, EndOfBitmap = 1, Delta = 2 };

// RLE8 and RLE4 straight to 24 bits, so that pixels the codes never paint
// stay black whatever the palette holds. Runs, absolute runs and deltas that
// reach past the right edge are clipped there; decoding ends at the
// end-of-bitmap code or once the codes move past the top row, and reads no
// further. Data that ends before either is Truncated.
TBmpError DecodeRle(TBmpInput& input, const TBmpLayout& layout, TBmpImage& image) {
    const bool fourBits = layout.Coding == TPixelCoding::Rle4;
    TBmpImage decoded = AllocateBlackImage(layout.Width, layout.Height, pf24bit);
    TRleCanvas canvas(decoded, layout.Palette);
    std::array<std::uint8_t, 2> code{};
    // The longest absolute run: 255 indexes of 8 bits and a byte of padding.
    std::array<std::uint8_t, 256> run{};

    while (!canvas.Finished()) {
        if (!input.Take(code.data(), code.size())) {
            return input.Failure();
        }
        const std::uint8_t count = code[0];
        const std::uint8_t value = code[1];
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                const bool high = i % 2 == 0;
                canvas.Paint(!fourBits ? value : high ? value >> 4 : value & 0x0F);
            }
            continue;
        }
        switch (value) {
        case EndOfLine:
            canvas.EndOfLine();
            break;
        case EndOfBitmap:
            image = std::move(decoded);
            return TBmpError::None;
        case Delta:
            if (!input.Take(code.data(), code.size())) {
                return input.Failure();
            }
            canvas.Move(code[0], code[1]);
            break;
        default: {
            // An absolute run of value pixels, padded to a whole 16-bit word.
            const std::size_t bytes = fourBits ? (value + 1u) / 2 : value;
            const std::size_t padded = bytes + (bytes & 1);
            if (!input.Take(run.data(), padded)) {
                return input.Failure();
            }
            for (int i = 0; i < value; ++i) {
                const std::uint8_t byte = run[static_cast<std::size_t>(fourBits ? i / 2 : i)];
                const bool high = i % 2 == 0;
                canvas.Paint(!fourBits ? byte : high ? byte >> 4 : byte & 0x0F);
            }
            break;
        }
        }
    }
    image = std::move(decoded);
    return TBmpError::None;
}

} // namespace

std::uint64_t PlainPixelBytes(const TBmpLayout& layout) noexcept {
    const std::uint64_t stride = RowStride(layout.Width, layout.BitsPerPixel);
    return stride * (static_cast<std::uint64_t>(layout.Height) - 1) +
           RowBytes(layout.Width, layout.BitsPerPixel);
}

TBmpImage AllocatePlain(TBmpLayout& layout) {
    TBmpImage image = AllocateImage(layout.Width, layout.Height, FormatOfBits(layout.BitsPerPixel));
    image.Palette = std::move(layout.Palette);
    image.Masks = layout.Masks;
    return image;
}

std::uint64_t RleDataBound(const TBmpLayout& layout) noexcept {
    return static_cast<std::uint64_t>(layout.Height) *
               (2 * static_cast<std::uint64_t>(layout.Width) + 8) +
           65536;
}

TBmpError DecodePixels(TBmpInput& input, TBmpLayout& layout, TBmpImage& image) {
    const bool plain = layout.Coding == TPixelCoding::Plain;
    const std::uint64_t needed = plain ? PlainPixelBytes(layout) : RleDataBound(layout);
    input.SetLimit(layout.PixelOffset + needed);
    if (!input.SkipTo(layout.PixelOffset)) {
        return input.Failure();
    }
    if (!plain) {
        return DecodeRle(input, layout, image);
    }
    // Where the length is known, data too short for the picture is found
    // before the picture is allocated.
    if (const std::optional<std::uint64_t> left = input.Remaining(); left && *left < needed) {
        return TBmpError::Truncated;
    }
    TBmpImage decoded = AllocatePlain(layout);
    const TBmpError error = FillPlainRows(
        layout, decoded, [&](std::uint8_t* into, std::uint64_t at, std::size_t bytes) {
            if (!input.SkipTo(layout.PixelOffset + at) || !input.Take(into, bytes)) {
                return input.Failure();
            }
            return TBmpError::None;
        });
    if (error == TBmpError::None) {
        image = std::move(decoded);
    }
    return error;
}

// What a row's conversion needs: the palette's colours, or the scales of
// the three channels.
struct TRowConverter::TTables {
    TTables(const std::vector<TRGBQuad>& palette, const TColorMasks& masks)
        : Colors(PaletteColors(palette)), Red(masks.Red), Green(masks.Green), Blue(masks.Blue) {}

    TPaletteColors Colors;
    TChannelScale Red;
    TChannelScale Green;
    TChannelScale Blue;
};

TRowConverter::TRowConverter(int bitsPerPixel, const std::vector<TRGBQuad>& palette,
                             const TColorMasks& masks)
    : Bits(bitsPerPixel), Tables(std::make_unique<TTables>(palette, masks)) {}

TRowConverter::~TRowConverter() = default;

void TRowConverter::operator()(const std::uint8_t* in, int width,
                               std::uint8_t* out) const noexcept {
    if (Bits == 24) {
        std::memcpy(out, in, 3 * static_cast<std::size_t>(width));
        return;
    }
    if (Bits == 16 || Bits == 32) {
        const int bytes = Bits / 8;
        for (int x = 0; x < width; ++x, in += bytes, out += 3) {
            std::uint32_t pixel = 0;
            for (int i = 0; i < bytes; ++i) {
                pixel |= std::uint32_t{in[i]} << (8 * i);
            }
            out[0] = Tables->Blue(pixel);
            out[1] = Tables->Green(pixel);
            out[2] = Tables->Red(pixel);
        }
        return;
    }
    const TPaletteColors& colors = Tables->Colors;
    if (Bits == 8) {
        // The common case, without the bit arithmetic of packed indexes.
        for (int x = 0; x < width; ++x, out += 3) {
            const TBgr& color = colors[in[x]];
            out[0] = color[0];
            out[1] = color[1];
            out[2] = color[2];
        }
        return;
    }
    const int perByte = 8 / Bits;
    const unsigned indexMask = (1u << Bits) - 1;
    for (int x = 0; x < width; ++x, out += 3) {
        const int shift = 8 - Bits * (x % perByte + 1);
        const TBgr& color = colors[(in[x / perByte] >> shift) & indexMask];
        out[0] = color[0];
        out[1] = color[1];
        out[2] = color[2];
    }
}

TBmpImage ConvertTo24(const TBmpImage& source) {
    if (source.Format == pf24bit || source.Format == pfDevice) {
        TBmpImage copy = CopyImage(source);
        copy.Format = pf24bit;
        copy.Palette.clear();
        copy.Masks = {};
        return copy;
    }
    TBmpImage target = AllocateImage(source.Width, source.Height, pf24bit);
    const TRowConverter convert(BitsPerPixel(source.Format), source.Palette, source.Masks);
    for (int y = 0; y < source.Height; ++y) {
        convert(source.Row(y), source.Width, target.Row(y));
    }
    return target;
}

} // namespace Platform::Bmp
