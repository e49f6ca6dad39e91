#include "BmpHeaders.h"

#include <algorithm>
#include <array>
#include <bit>

namespace Platform::Bmp {

namespace {

// Little-endian fields; callers check the length first.
std::uint16_t ReadU16(const std::uint8_t* p) noexcept {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The bytes are widened before shifting, so that a high top byte does not run into the sign bit of
// an int.
std::uint32_t ReadU32(const std::uint8_t* p) noexcept {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Keeps the bit pattern, so a stored negative height comes out negative.
std::int32_t ReadI32(const std::uint8_t* p) noexcept {
    return static_cast<std::int32_t>(ReadU32(p));
}

// Also the position of the info header, which begins with its own size in 4 bytes.
constexpr std::uint64_t FileHeaderSize = 14;

// Values of the compression field.
constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiRle8 = 1;
constexpr std::uint32_t BiRle4 = 2;
constexpr std::uint32_t BiBitFields = 3;
// Like BiBitFields, but a 40-byte header is then followed by four masks, the last for alpha,
// instead of three.
constexpr std::uint32_t BiAlphaBitFields = 6;

// The kind decides how fields are read. Core has 16-bit unsigned sizes and 3-byte palette entries;
// the other two have 32-bit signed sizes and 4-byte entries, and only Windows may use bit fields.
enum class THeaderKind { Core, Os2, Windows };

// The size is the only mark of the header's kind, so any size not listed is refused and kind is
// left as it was.
bool KindOfSize(std::uint32_t size, THeaderKind& kind) noexcept {
    switch (size) {
    case 12:
        kind = THeaderKind::Core;
        return true;
    case 16:
    case 64:
        kind = THeaderKind::Os2;
        return true;
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
        kind = THeaderKind::Windows;
        return true;
    default:
        return false;
    }
}

bool KnownBitCount(unsigned bits) noexcept {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
           bits == 32;
}

// The facts of the info header as stored, before they are checked.
struct TInfoFields {
    // 64 bits wide, so that a height of -2147483648 can be negated without overflow.
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    unsigned Planes = 0;
    unsigned Bits = 0;
    std::uint32_t Compression = BiRgb;
    std::uint32_t ColorsUsed = 0;
};

// The caller must have checked that size bytes are there. Fields a short header lacks keep their
// defaults: a 16-byte one counts as uncompressed with no colour count.
TInfoFields ReadInfo(const std::uint8_t* info, std::uint32_t size, THeaderKind kind) noexcept {
    TInfoFields fields;
    if (kind == THeaderKind::Core) {
        fields.Width = ReadU16(info + 4);
        fields.Height = ReadU16(info + 6);
        fields.Planes = ReadU16(info + 8);
        fields.Bits = ReadU16(info + 10);
        return fields;
    }
    fields.Width = ReadI32(info + 4);
    fields.Height = ReadI32(info + 8);
    fields.Planes = ReadU16(info + 12);
    fields.Bits = ReadU16(info + 14);
    // A field is read only if the header holds all of it: the one at 16 ends at 20, the one at 32
    // ends at 36.
    if (size >= 20) {
        fields.Compression = ReadU32(info + 16);
    }
    if (size >= 36) {
        fields.ColorsUsed = ReadU32(info + 32);
    }
    return fields;
}

// Maps the compression field to a pixel coding; bit fields are plain pixels
// with explicit masks. OS/2 headers give 3 and 4 other meanings (Huffman,
// RLE24), which this reader does not take.
bool ChooseCoding(const TInfoFields& fields, THeaderKind kind, TPixelCoding& coding,
                  bool& bitFields) noexcept {
    coding = TPixelCoding::Plain;
    bitFields = false;
    switch (fields.Compression) {
    case BiRgb:
        return true;
    case BiRle8:
        coding = TPixelCoding::Rle8;
        return fields.Bits == 8;
    case BiRle4:
        coding = TPixelCoding::Rle4;
        return fields.Bits == 4;
    case BiBitFields:
    case BiAlphaBitFields:
        bitFields = true;
        return kind == THeaderKind::Windows && (fields.Bits == 16 || fields.Bits == 32);
    default:
        return false;
    }
}

// Tells whether the set bits form one run; an empty mask passes, as it stands for an absent
// channel.
bool IsContiguous(std::uint32_t mask) noexcept {
    if (mask == 0) {
        return true;
    }
    // Moved down to bit 0, a single run plus one shares no bit with itself: 0x07E0 becomes 0x3F,
    // and 0x3F & 0x40 is 0. With a gap, 5 & 6 leaves 4. A full 32-bit mask wraps to 0 and passes.
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

} // namespace

TBmpError ParseHeaders(std::span<const std::uint8_t> file, TBmpLayout& layout,
                       std::uint64_t* needed, std::uint64_t maxPixels) {
    const auto truncated = [needed](std::uint64_t bytes) {
        if (needed != nullptr) {
            *needed = bytes;
        }
        return TBmpError::Truncated;
    };
    if (file.size() < 2) {
        return truncated(2);
    }
    if (file[0] != 'B' || file[1] != 'M') {
        return TBmpError::Invalid;
    }
    if (file.size() < FileHeaderSize + 4) {
        return truncated(FileHeaderSize + 4);
    }
    const std::uint32_t pixelOffset = ReadU32(file.data() + 10);
    const std::uint32_t infoSize = ReadU32(file.data() + FileHeaderSize);
    THeaderKind kind{};
    if (!KindOfSize(infoSize, kind)) {
        return TBmpError::Invalid;
    }
    if (file.size() < FileHeaderSize + infoSize) {
        return truncated(FileHeaderSize + infoSize);
    }
    const std::uint8_t* info = file.data() + FileHeaderSize;
    const TInfoFields fields = ReadInfo(info, infoSize, kind);

    TPixelCoding coding{};
    bool bitFields = false;
    if (fields.Planes != 1 || !KnownBitCount(fields.Bits) || fields.Width <= 0 ||
        fields.Height == 0 || !ChooseCoding(fields, kind, coding, bitFields)) {
        return TBmpError::Invalid;
    }
    const bool topDown = fields.Height < 0;
    const std::int64_t height = topDown ? -fields.Height : fields.Height;
    if ((topDown && coding != TPixelCoding::Plain) ||
        !SizeCanBeHeld(fields.Width, height, maxPixels)) {
        return TBmpError::Invalid;
    }

    layout = TBmpLayout{};
    layout.Width = static_cast<int>(fields.Width);
    layout.Height = static_cast<int>(height);
    layout.TopDown = topDown;
    layout.BitsPerPixel = static_cast<int>(fields.Bits);
    layout.Coding = coding;

    std::uint64_t position = FileHeaderSize + infoSize;
    if (bitFields) {
        const bool withAlpha = fields.Compression == BiAlphaBitFields;
        const std::uint8_t* masks = info + 40;
        if (infoSize == 40) {
            // The masks follow a 40-byte header; larger headers hold them.
            const std::uint64_t bytes = withAlpha ? 16 : 12;
            if (file.size() < position + bytes) {
                return truncated(position + bytes);
            }
            masks = file.data() + position;
            position += bytes;
        }
        layout.Masks.Red = ReadU32(masks);
        layout.Masks.Green = ReadU32(masks + 4);
        layout.Masks.Blue = ReadU32(masks + 8);
        // A 52-byte header has no room for an alpha mask.
        if ((infoSize == 40 && withAlpha) || infoSize >= 56) {
            layout.Masks.Alpha = ReadU32(masks + 12);
        }
        if (!MasksAreValid(layout.Masks, layout.BitsPerPixel)) {
            return TBmpError::Invalid;
        }
    } else if (fields.Bits == 16 || fields.Bits == 32) {
        layout.Masks = DefaultMasks(layout.BitsPerPixel);
    }

    // Pictures of more than 8 bits may carry a colour table too; it only
    // matters for finding the pixels when the pixel offset is 0.
    const bool indexed = fields.Bits <= 8;
    const std::uint64_t entrySize = kind == THeaderKind::Core ? 3 : 4;
    std::uint64_t colors = fields.ColorsUsed;
    if (indexed) {
        const std::uint64_t maxColors = std::uint64_t{1} << fields.Bits;
        if (colors == 0 || kind == THeaderKind::Core) {
            colors = maxColors;
        } else if (colors > maxColors) {
            return TBmpError::Invalid;
        }
    }
    if (pixelOffset == 0) {
        layout.PixelOffset = position + colors * entrySize;
    } else {
        if (pixelOffset < position) {
            return TBmpError::Invalid;
        }
        // Pixels that start inside the colour table cut it short.
        colors = std::min(colors, (pixelOffset - position) / entrySize);
        layout.PixelOffset = pixelOffset;
    }
    if (indexed) {
        if (file.size() < position + colors * entrySize) {
            return truncated(position + colors * entrySize);
        }
        layout.Palette.resize(static_cast<std::size_t>(colors));
        const std::uint8_t* entry = file.data() + position;
        for (TRGBQuad& color : layout.Palette) {
            color.Blue = entry[0];
            color.Green = entry[1];
            color.Red = entry[2];
            entry += entrySize;
        }
    }
    return TBmpError::None;
}

// 16-bit pixels get 5 bits a channel with the top bit unused; any other depth gets 8 bits a
// channel with blue lowest.
TColorMasks DefaultMasks(int bitsPerPixel) noexcept {
    if (bitsPerPixel == 16) {
        return {.Red = 0x7C00, .Green = 0x03E0, .Blue = 0x001F, .Alpha = 0};
    }
    return {.Red = 0x00FF0000, .Green = 0x0000FF00, .Blue = 0x000000FF, .Alpha = 0};
}

bool MasksAreValid(const TColorMasks& masks, int bitsPerPixel) noexcept {
    const std::uint64_t pixelBits =
        bitsPerPixel >= 32 ? 0xFFFFFFFFull : (std::uint64_t{1} << bitsPerPixel) - 1;
    const std::array<std::uint32_t, 4> all{masks.Red, masks.Green, masks.Blue, masks.Alpha};
    std::uint32_t seen = 0;
    for (const std::uint32_t mask : all) {
        // Each mask must be one run, lie inside the pixel and overlap no earlier mask. For 16
        // bits, 0x00010000 fails the second test; red 0x7C00 with green 0x07E0 fails the third, as
        // both hold 0x0400.
        if (!IsContiguous(mask) || (mask & ~pixelBits) != 0 || (mask & seen) != 0) {
            return false;
        }
        seen |= mask;
    }
    return true;
}

} // namespace Platform::Bmp
