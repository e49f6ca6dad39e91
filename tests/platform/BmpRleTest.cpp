// RLE8 and RLE4 pictures: runs, escapes, clipping at the picture's edges, and
// black for every pixel the codes never paint.

#include "BmpFixture.h"
#include "Graphics.h"
#include "PictureRows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using BmpFixture::Color;

// Index 0 is not black, so unpainted pixels cannot pass for index 0.
const Color P0{0x11, 0x22, 0x33};
const Color P1{0x40, 0x50, 0x60};
const Color P2{0xA0, 0xB0, 0xC0};
const Color P3{0xFF, 0x00, 0x80};
// Expected for pixels that no code paints or whose index lies past the palette. None of the four
// palette colours is black, so it cannot be mistaken for one of them.
const std::uint32_t K = 0x000000;
const std::uint32_t A = Rgb(P0);
const std::uint32_t B = Rgb(P1);
const std::uint32_t C = Rgb(P2);
const std::uint32_t D = Rgb(P3);

// Codes go into the file unchanged as its pixel data, while Expected lists the top row first, the
// reverse of the order in which the codes paint.
struct RleCase {
    std::string Name;
    bool FourBits;
    int Width;
    int Height;
    std::vector<std::uint8_t> Codes;
    PixelRows Expected;
};

void PrintTo(const RleCase& c, std::ostream* os) {
    *os << c.Name;
}

// In the first case 3, 1 paints three pixels of index 1 on the bottom row and 0, 0 moves up. Then
// 0, 3 copies the indices 2, 3, 1, and 0xEE only pads that odd count to an even one. In
// Rle4AbsolutePadded five nibbles fill three bytes, so a padding byte follows there too, whereas
// the three nibbles of Rle4AbsoluteEvenBytes fill two and need none. In Rle8Delta 0, 2, 1, 1 moves
// one right and one up before the run.
std::vector<RleCase> RleCases() {
    return {
        // Rows count from the bottom: the first codes paint the last row.
        {"Rle8RunsAndAbsolute",
         false,
         4,
         2,
         {3, 1, 0, 0, 0, 3, 2, 3, 1, 0xEE, 0, 1},
         {{C, D, B, K}, {B, B, B, K}}},
        {"Rle8Delta",
         false,
         4,
         3,
         {0, 2, 1, 1, 2, 3, 0, 1},
         {{K, K, K, K}, {K, D, D, K}, {K, K, K, K}}},
        {"Rle8RunClippedAtRightEdge", false, 2, 2, {5, 1, 0, 0, 1, 2, 0, 1}, {{C, K}, {B, B}}},
        {"Rle8AbsoluteClippedAtRightEdge", false, 2, 1, {0, 4, 1, 2, 3, 0, 0, 1}, {{B, C}}},
        {"Rle8DeltaPastRightEdge",
         false,
         2,
         2,
         {0, 2, 200, 0, 1, 3, 0, 0, 1, 1, 0, 1},
         {{B, K}, {K, K}}},
        {"Rle8DeltaPastTopEndsPicture", false, 1, 2, {1, 2, 0, 2, 0, 9}, {{K}, {C}}},
        {"Rle8EndsAfterLastRowWithoutEndCode", false, 1, 1, {1, 3, 0, 0}, {{D}}},
        {"Rle8CodesAfterLastRowIgnored", false, 1, 1, {1, 3, 0, 0, 5, 1}, {{D}}},
        {"Rle8IndexBeyondPaletteIsBlack", false, 3, 1, {1, 4, 1, 255, 1, 0, 0, 1}, {{K, K, A}}},
        {"Rle4RunAlternatesNibbles", true, 5, 1, {5, 0x12, 0, 1}, {{B, C, B, C, B}}},
        {"Rle4AbsoluteEvenBytes", true, 3, 1, {0, 3, 0x12, 0x30, 0, 1}, {{B, C, D}}},
        {"Rle4AbsolutePadded", true, 5, 1, {0, 5, 0x12, 0x31, 0x20, 0xEE, 0, 1}, {{B, C, D, B, C}}},
        {"Rle4DeltaAndEndOfLine",
         true,
         3,
         2,
         {0, 2, 2, 0, 1, 0x33, 0, 0, 2, 0x10, 0, 1},
         {{B, A, K}, {K, K, D}}},
    };
}

class BmpRle : public testing::TestWithParam<RleCase> {};

TEST_P(BmpRle, DecodesTo24Bits) {
    const RleCase& c = GetParam();
    BmpFixture::FileLayout layout;
    layout.Width = c.Width;
    layout.Height = c.Height;
    layout.BitsPerPixel = c.FourBits ? 4 : 8;
    layout.Compression = c.FourBits ? BmpFixture::BiRle4 : BmpFixture::BiRle8;
    // Only four entries, though the codes can name up to 256 indices;
    // Rle8IndexBeyondPaletteIsBlack relies on 4 and 255 lying outside.
    layout.Palette = {P0, P1, P2, P3};
    layout.Pixels = c.Codes;
    TBitmap bitmap = LoadBytes(BmpFixture::Build(layout));
    // The loader must give 24 bits rather than a palette format: the black of unpainted pixels has
    // no index in this palette.
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_EQ(RowsOf(bitmap), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, BmpRle, testing::ValuesIn(RleCases()),
                         [](const auto& info) { return info.param.Name; });

} // namespace
