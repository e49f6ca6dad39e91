// Small BMP files built in memory, for tests and the fuzz seed corpus.
//
// Every header field can be set, wrong values included, so that a test states
// a well-formed or a malformed file in a few lines:
//
//     BmpFixture::FileLayout layout;
//     layout.Width = 2;
//     layout.BitsPerPixel = 8;
//     layout.Palette = {{0, 0, 255}, {255, 0, 0}};
//     layout.Pixels = BmpFixture::PackRows({{0, 1}}, 8);
//     std::vector<std::uint8_t> file = BmpFixture::Build(layout);
//
// Depends on the standard library only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace BmpFixture {

// A colour in the byte order of a BMP file.
struct Color {
    std::uint8_t Blue = 0;
    std::uint8_t Green = 0;
    std::uint8_t Red = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

// The compression field's values.
inline constexpr std::uint32_t BiRgb = 0;
inline constexpr std::uint32_t BiRle8 = 1;
inline constexpr std::uint32_t BiRle4 = 2;
inline constexpr std::uint32_t BiBitFields = 3;
inline constexpr std::uint32_t BiAlphaBitFields = 6;

struct FileLayout {
    std::string Signature = "BM";
    // 12 is the core header (16-bit sizes, 3-byte colour entries); 16 and 64
    // the OS/2 2.x forms; 40, 52, 56, 108 and 124 the Windows forms. Any other
    // value gives a header of that many bytes, for malformed files.
    std::uint32_t InfoSize = 40;
    std::int32_t Width = 1;
    // Negative for rows stored top row first.
    std::int32_t Height = 1;
    std::uint16_t Planes = 1;
    std::uint16_t BitsPerPixel = 24;
    std::uint32_t Compression = BiRgb;
    // The colour-count field; by default the palette's length.
    std::optional<std::uint32_t> ColorsUsed;
    std::vector<Color> Palette;
    // Red, green, blue and optionally alpha. Written inside headers of 52
    // bytes and more (alpha from 56), otherwise right after the header.
    std::vector<std::uint32_t> Masks;
    // Unused bytes between the colour table and the pixels.
    std::uint32_t Gap = 0;
    // The pixel-offset field; by default where the pixels really start.
    std::optional<std::uint32_t> PixelOffset;
    // The pixel data exactly as stored in the file.
    std::vector<std::uint8_t> Pixels;
};

std::vector<std::uint8_t> Build(const FileLayout& layout);

// A 4 x 2 picture in RLE8, black and white: runs of both colours, then the
// end of the picture.
std::vector<std::uint8_t> SmallRle8();

// Rows in file order, each a list of pixel values (palette indexes for 1 to 8
// bits, whole pixels for 16 and 32 bits, 0xRRGGBB for 24 bits), packed as BMP
// rows: high bits first within a byte, little-endian pixels, each row padded
// with zeros to a multiple of 4 bytes.
std::vector<std::uint8_t> PackRows(const std::vector<std::vector<std::uint32_t>>& rows,
                                   int bitsPerPixel);

// Writes bytes to a file, replacing it. Returns false when that fails.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace BmpFixture
