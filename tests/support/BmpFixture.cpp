/*
 * Turns a FileLayout into the bytes of a BMP file. Build first makes a zeroed buffer for the two
 * headers and fills fields by their offset, then appends masks, colour table, gap and pixels in
 * that order. The pixel-offset and file-size fields are written late because they depend on
 * lengths known only by then. PackRows makes pixel data for a layout, and WriteFile puts finished
 * bytes on disk.
 */
#include "BmpFixture.h"

#include <fstream>

namespace BmpFixture {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    // Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    for (std::size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void Append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Grow first, since Put32 only overwrites bytes that already exist.
    out.resize(out.size() + 4);
    Put32(out, out.size() - 4, value);
}

} // namespace

std::vector<std::uint8_t> Build(const FileLayout& layout) {
    constexpr std::size_t fileHeaderSize = 14;
    std::vector<std::uint8_t> out(fileHeaderSize + layout.InfoSize);
    for (std::size_t i = 0; i < 2 && i < layout.Signature.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(layout.Signature[i]);
    }
    const std::size_t info = fileHeaderSize;
    const auto put16 = [&](std::size_t at, std::uint32_t value) {
        // A field that does not fit whole in the header is dropped, so it cannot spill into what
        // follows. With InfoSize 16, the bit count at 14 is written and the compression at 16 is
        // not.
        if (at + 2 <= layout.InfoSize) {
            Put16(out, info + at, value);
        }
    };
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        if (at + 4 <= layout.InfoSize) {
            Put32(out, info + at, value);
        }
    };
    put32(0, layout.InfoSize);
    const bool core = layout.InfoSize == 12;
    if (core) {
        put16(4, static_cast<std::uint32_t>(layout.Width));
        put16(6, static_cast<std::uint32_t>(layout.Height));
        put16(8, layout.Planes);
        put16(10, layout.BitsPerPixel);
    } else {
        put32(4, static_cast<std::uint32_t>(layout.Width));
        put32(8, static_cast<std::uint32_t>(layout.Height));
        put16(12, layout.Planes);
        put16(14, layout.BitsPerPixel);
        put32(16, layout.Compression);
        put32(32, layout.ColorsUsed.value_or(static_cast<std::uint32_t>(layout.Palette.size())));
    }

    // A fourth mask lands at 52 and needs 56 bytes, so put32 drops it in a 52-byte header.
    if (layout.InfoSize >= 52) {
        for (std::size_t i = 0; i < layout.Masks.size(); ++i) {
            put32(40 + 4 * i, layout.Masks[i]);
        }
    } else {
        for (const std::uint32_t mask : layout.Masks) {
            Append32(out, mask);
        }
    }
    for (const Color& color : layout.Palette) {
        out.push_back(color.Blue);
        out.push_back(color.Green);
        out.push_back(color.Red);
        if (!core) {
            out.push_back(0);
        }
    }
    out.resize(out.size() + layout.Gap);
    // Must come before the pixels are appended, while the size still equals their start: 14 + 40 =
    // 54 without masks, palette or gap.
    Put32(out, 10, layout.PixelOffset.value_or(static_cast<std::uint32_t>(out.size())));
    out.insert(out.end(), layout.Pixels.begin(), layout.Pixels.end());
    Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::vector<std::uint8_t> SmallRle8() {
    FileLayout layout;
    layout.Width = 4;
    layout.Height = 2;
    layout.BitsPerPixel = 8;
    layout.Compression = BiRle8;
    layout.Palette = {{0, 0, 0}, {255, 255, 255}};
    // Four pixels of index 1, end of row, two of index 0, two of index 1, end of picture.
    layout.Pixels = {4, 1, 0, 0, 2, 0, 2, 1, 0, 1};
    return Build(layout);
}

std::vector<std::uint8_t> PackRows(const std::vector<std::vector<std::uint32_t>>& rows,
                                   int bitsPerPixel) {
    std::vector<std::uint8_t> out;
    const auto bits = static_cast<std::size_t>(bitsPerPixel);
    for (const auto& row : rows) {
        // Rounds the bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 12 bytes.
        const std::size_t stride = (row.size() * bits + 31) / 32 * 4;
        std::vector<std::uint8_t> packed(stride);
        for (std::size_t x = 0; x < row.size(); ++x) {
            const std::uint32_t value = row[x];
            if (bits < 8) {
                const std::size_t bit = x * bits;
                // The leftmost pixel takes the high bits: at 4 bits, pixel 0 shifts by 4 and pixel
                // 1 by 0.
                const std::size_t shift = 8 - bits - bit % 8;
                packed[bit / 8] |= static_cast<std::uint8_t>((value & ((1u << bits) - 1)) << shift);
            } else {
                for (std::size_t i = 0; i < bits / 8; ++i) {
                    packed[x * bits / 8 + i] = static_cast<std::uint8_t>(value >> (8 * i));
                }
            }
        }
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Flushing here makes a late write error count; a failed open also ends up as false.
    return static_cast<bool>(file.flush());
}

} // namespace BmpFixture
