// Well-formed files of every supported variant load with the right pixels.

#include "BmpFixture.h"
#include "Graphics.h"
#include "PictureRows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using BmpFixture::Color;
using BmpFixture::FileLayout;
using BmpFixture::PackRows;

// Builds bitmap files in memory, loads them and compares the pixels, after conversion to 24 bits,
// with the rows expected. Indexed and Direct turn rows into a FileLayout, With adjusts it
// afterwards, and DecodeCases pairs each layout with the format and pixels that loading must give.
// BmpDecode runs that table, while BmpPadding works out its own expected rows for combinations of
// depth and width. File rows are listed in stored order and expected rows from the top down, so
// the two run in opposite directions unless the height is negative.
const Color C0{0x10, 0x20, 0x30};
const Color C1{0xF0, 0x80, 0x01};
const Color C2{0x05, 0xA0, 0x77};
const Color C3{0xFF, 0xFF, 0x00};
// The colour expected where an index has no palette entry.
const std::uint32_t Black = 0x000000;

struct DecodeCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    std::string Name;
    FileLayout File;
    // The format straight after loading, before the test converts the bitmap.
    TPixelFormat Loaded;
    // Top row first. The expected width and height are taken from this too, so it needs at least
    // one row, and the rows must be equally long.
    PixelRows Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase. Without it a failure would print the raw bytes of the object.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.Name;
}

// A negative height marks a top-down file. Nothing here compares the rows with the width and
// height, so the caller must keep them in step.
FileLayout Indexed(int bits, int width, int height, std::vector<Color> palette,
                   const std::vector<std::vector<std::uint32_t>>& fileRows) {
    FileLayout layout;
    layout.Width = width;
    layout.Height = height;
    layout.BitsPerPixel = static_cast<std::uint16_t>(bits);
    layout.Palette = std::move(palette);
    // The pixels are packed at this depth now; changing BitsPerPixel later through With would not
    // pack them again.
    layout.Pixels = PackRows(fileRows, bits);
    return layout;
}

// The masks go with the bit-field compressions. The defaults describe a plain file with no masks,
// whose channel layout follows from its depth alone.
FileLayout Direct(int bits, int width, int height,
                  const std::vector<std::vector<std::uint32_t>>& fileRows,
                  std::uint32_t compression = BmpFixture::BiRgb,
                  std::vector<std::uint32_t> masks = {}) {
    FileLayout layout;
    layout.Width = width;
    layout.Height = height;
    layout.BitsPerPixel = static_cast<std::uint16_t>(bits);
    layout.Compression = compression;
    layout.Masks = std::move(masks);
    layout.Pixels = PackRows(fileRows, bits);
    return layout;
}

// The layout is taken by value and the change runs before the call returns, so a case can be
// altered in the middle of an expression, and lambdas may capture locals by reference.
template <typename Change>
FileLayout With(FileLayout layout, Change change) {
    change(layout);
    return layout;
}

// Fills all 256 entries with different colours, so a wrong index cannot give the right one: entry
// 1 is {1, 254, 0} and entry 255 is {255, 0, 127}.
std::vector<Color> Ramp256() {
    std::vector<Color> palette;
    for (int i = 0; i < 256; ++i) {
        palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i / 2)});
    }
    return palette;
}

std::vector<DecodeCase> DecodeCases() {
    // Covers every index a 2-bit pixel can hold. At 4 and 8 bits it is a short palette, so those
    // cases also load fewer entries than the depth allows.
    const std::vector<Color> four{C0, C1, C2, C3};
    // Pal2AcrossByte packs 5 * 2 = 10 bits, which puts its last pixel in a second byte. Index 255
    // in Pal8ColorCountZeroMeansFull has a colour only if a count of 0 is read as 256.
    // Rgb24LastRowWithoutPadding loses one byte, but its rows are 3 bytes padded to 4, so every
    // pixel is still there. In Rgb32AlphaBitFields the masks reverse the usual order: 0x112233AA
    // gives red 0x33, green 0x22 and blue 0x11, and the alpha byte 0xAA leaves no trace.
    return {
        // Palettes, bottom-up: the last file row is the top row.
        {"Pal1",
         Indexed(1, 3, 2, {C0, C1}, {{0, 1, 1}, {1, 0, 0}}),
         pf1bit,
         {{Rgb(C1), Rgb(C0), Rgb(C0)}, {Rgb(C0), Rgb(C1), Rgb(C1)}}},
        {"Pal2AcrossByte",
         Indexed(2, 5, 1, four, {{3, 2, 1, 0, 3}}),
         pf2bit,
         {{Rgb(C3), Rgb(C2), Rgb(C1), Rgb(C0), Rgb(C3)}}},
        {"Pal4", Indexed(4, 3, 1, four, {{2, 0, 3}}), pf4bit, {{Rgb(C2), Rgb(C0), Rgb(C3)}}},
        {"Pal8",
         Indexed(8, 2, 2, four, {{0, 1}, {2, 3}}),
         pf8bit,
         {{Rgb(C2), Rgb(C3)}, {Rgb(C0), Rgb(C1)}}},
        {"Pal8TopDown",
         Indexed(8, 2, -2, four, {{0, 1}, {2, 3}}),
         pf8bit,
         {{Rgb(C0), Rgb(C1)}, {Rgb(C2), Rgb(C3)}}},
        {"Pal8ColorCountZeroMeansFull",
         With(Indexed(8, 2, 1, Ramp256(), {{255, 1}}), [](FileLayout& s) { s.ColorsUsed = 0; }),
         pf8bit,
         {{Rgb(Ramp256()[255]), Rgb(Ramp256()[1])}}},
        {"Pal4ShortPaletteIndexBeyondIsBlack",
         Indexed(4, 3, 1, {C0, C1}, {{1, 2, 15}}),
         pf4bit,
         {{Rgb(C1), Black, Black}}},
        {"Pal8IndexBeyondPaletteIsBlack",
         Indexed(8, 2, 1, {C0, C1, C2}, {{3, 255}}),
         pf8bit,
         {{Black, Black}}},
        {"Pal8GapBeforePixels",
         With(Indexed(8, 1, 1, {C0, C1}, {{1}}), [](FileLayout& s) { s.Gap = 10; }),
         pf8bit,
         {{Rgb(C1)}}},
        {"Pal8PixelOffsetZeroMeansAfterPalette",
         With(Indexed(8, 1, 1, {C0, C1}, {{1}}), [](FileLayout& s) { s.PixelOffset = 0; }),
         pf8bit,
         {{Rgb(C1)}}},

        // 16 bits: 5-5-5 by default, the top bit unused. A 5-bit 16 scales
        // to round(16 * 255 / 31) = 132, a 5-bit 1 to 8.
        {"Rgb16Default",
         Direct(16, 4, 1, {{0x7C00, 0x03E0, 0x001F, 0x8000 | 0x4210}}),
         pf16bit,
         {{0xFF0000, 0x00FF00, 0x0000FF, 0x848484}}},
        {"Rgb16Default1", Direct(16, 1, 1, {{0x0421}}), pf16bit, {{0x080808}}},
        // 5-6-5: a 6-bit 1 scales to 4, a 6-bit 32 to round(129.52) = 130.
        {"Rgb16BitFields565",
         Direct(16, 4, 1, {{0xF800, 0x0020, 0x0400, 0x0001}}, BmpFixture::BiBitFields,
                {0xF800, 0x07E0, 0x001F}),
         pf16bit,
         {{0xFF0000, 0x000400, 0x008200, 0x000008}}},
        {"Rgb16TopDown",
         Direct(16, 1, -2, {{0x7C00}, {0x001F}}),
         pf16bit,
         {{0xFF0000}, {0x0000FF}}},
        // A channel may be absent (a zero mask): it reads as 0.
        {"Rgb16BlueAbsent",
         Direct(16, 1, 1, {{0xFFFF}}, BmpFixture::BiBitFields, {0xFF00, 0x00FF, 0}),
         pf16bit,
         {{0xFFFF00}}},

        {"Rgb24",
         Direct(24, 2, 2, {{0x010203, 0x040506}, {0x0A0B0C, 0xFFFFFF}}),
         pf24bit,
         {{0x0A0B0C, 0xFFFFFF}, {0x010203, 0x040506}}},
        {"Rgb24TopDown",
         Direct(24, 2, -2, {{0x010203, 0x040506}, {0x0A0B0C, 0xFFFFFF}}),
         pf24bit,
         {{0x010203, 0x040506}, {0x0A0B0C, 0xFFFFFF}}},
        {"Rgb24LastRowWithoutPadding",
         With(Direct(24, 1, 2, {{0x112233}, {0x445566}}),
              [](FileLayout& s) { s.Pixels.pop_back(); }),
         pf24bit,
         {{0x445566}, {0x112233}}},
        {"Rgb24ColourTableSkipped",
         With(Direct(24, 1, 1, {{0x123456}}), [&](FileLayout& s) { s.Palette = four; }),
         pf24bit,
         {{0x123456}}},

        // 32 bits: 8-8-8 by default, the top byte unused.
        {"Rgb32Default",
         Direct(32, 2, 1, {{0xFF123456, 0x00ABCDEF}}),
         pf32bit,
         {{0x123456, 0xABCDEF}}},
        // 10-10-10: 512 of 1023 scales to round(127.62) = 128.
        {"Rgb32BitFields101010",
         Direct(32, 1, 1, {{(512u << 20) | (1023u << 10)}}, BmpFixture::BiBitFields,
                {0x3FF00000, 0x000FFC00, 0x000003FF}),
         pf32bit,
         {{0x80FF00}}},
        // Channels wider than 16 bits: 2^19 of 2^20 - 1 rounds up to 128.
        {"Rgb32WideChannels",
         Direct(32, 1, 1, {{0x80000000u | 0x800u}}, BmpFixture::BiBitFields,
                {0xFFFFF000, 0x00000FFF, 0}),
         pf32bit,
         {{0x808000}}},
        {"Rgb32AlphaBitFields",
         Direct(32, 1, 1, {{0x112233AA}}, BmpFixture::BiAlphaBitFields,
                {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF}),
         pf32bit,
         {{0x332211}}},

        // Each published header size.
        {"Core12",
         With(Indexed(1, 2, 1, {C0, C1}, {{1, 0}}), [](FileLayout& s) { s.InfoSize = 12; }),
         pf1bit,
         {{Rgb(C1), Rgb(C0)}}},
        {"Core12Rgb24",
         With(Direct(24, 1, 2, {{0x010101}, {0x020202}}), [](FileLayout& s) { s.InfoSize = 12; }),
         pf24bit,
         {{0x020202}, {0x010101}}},
        {"Os2Header16",
         With(Indexed(1, 2, 1, {C2, C3}, {{0, 1}}), [](FileLayout& s) { s.InfoSize = 16; }),
         pf1bit,
         {{Rgb(C2), Rgb(C3)}}},
        {"Os2Header64",
         With(Indexed(4, 2, 1, four, {{3, 1}}), [](FileLayout& s) { s.InfoSize = 64; }),
         pf4bit,
         {{Rgb(C3), Rgb(C1)}}},
        {"Header52MasksInside",
         With(Direct(16, 1, 1, {{0x0020}}, BmpFixture::BiBitFields, {0xF800, 0x07E0, 0x001F}),
              [](FileLayout& s) { s.InfoSize = 52; }),
         pf16bit,
         {{0x000400}}},
        {"Header56AlphaInside",
         With(Direct(32, 1, 1, {{0xAA112233}}, BmpFixture::BiBitFields,
                     {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}),
              [](FileLayout& s) { s.InfoSize = 56; }),
         pf32bit,
         {{0x112233}}},
        {"Header108",
         With(Indexed(8, 1, 1, four, {{2}}), [](FileLayout& s) { s.InfoSize = 108; }),
         pf8bit,
         {{Rgb(C2)}}},
        {"Header124TopDown",
         With(Direct(24, 1, -2, {{0x0000FF}, {0xFF0000}}), [](FileLayout& s) { s.InfoSize = 124; }),
         pf24bit,
         {{0x0000FF}, {0xFF0000}}},
        // A larger header with no bit fields keeps the default layout.
        {"Header124Rgb16Default",
         With(Direct(16, 1, 1, {{0x7C00}}), [](FileLayout& s) { s.InfoSize = 124; }),
         pf16bit,
         {{0xFF0000}}},
    };
}

class BmpDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(BmpDecode, LoadsAndConvertsTo24Bits) {
    const DecodeCase& c = GetParam();
    TBitmap bitmap = LoadBytes(BmpFixture::Build(c.File));
    // Has to be checked before the conversion below, which replaces the format.
    EXPECT_EQ(bitmap.PixelFormat(), c.Loaded);
    // The height read back is positive for top-down files too: -2 in the header gives 2 here.
    EXPECT_EQ(bitmap.Height(), static_cast<int>(c.Expected.size()));
    EXPECT_EQ(bitmap.Width(), static_cast<int>(c.Expected.front().size()));
    // Cases already at 24 bits go through this as well, and must come out with their pixels
    // unchanged.
    bitmap.SetPixelFormat(pf24bit);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_EQ(RowsOf(bitmap), c.Expected);
}

// The third argument names each test after its case instead of its position, so adding a case does
// not rename those after it.
INSTANTIATE_TEST_SUITE_P(Variants, BmpDecode, testing::ValuesIn(DecodeCases()),
                         [](const auto& info) { return info.param.Name; });

// Row padding: widths 1 to 4 give 1, 2, 3 and 0 padding bytes at 24 bits and
// exercise every sub-byte position at 1, 2 and 4 bits.
class BmpPadding : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(BmpPadding, EveryPixelInPlace) {
    const auto [bits, width] = GetParam();
    // Depths 4 and 8 share the four colours, and depth 24 takes its pixel values from them.
    const std::vector<Color> palette =
        bits == 1 ? std::vector<Color>{C0, C1} : std::vector<Color>{C0, C1, C2, C3};
    const int height = 3;
    std::vector<std::vector<std::uint32_t>> fileRows;
    PixelRows expected(height);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        std::vector<std::uint32_t> row;
        for (int x = 0; x < width; ++x) {
            // Each row starts one colour further on than the row before, so neighbouring rows
            // differ. With four colours the rows begin at 1, 2 and 3; with two, at 1, 0 and 1.
            const auto index = static_cast<std::uint32_t>((x + fileRow + 1) % palette.size());
            const std::uint32_t colour = Rgb(palette[index]);
            // A 24-bit file stores the colour itself, the others its place in the palette.
            row.push_back(bits == 24 ? colour : index);
            // The height is positive, so file row 0 is the bottom row and lands in expected[2].
            expected[height - 1 - fileRow].push_back(colour);
        }
        fileRows.push_back(row);
    }
    // The palette is left out at 24 bits, where no pixel refers to it.
    FileLayout layout = bits == 24 ? Direct(24, width, height, fileRows)
                                   : Indexed(bits, width, height, palette, fileRows);
    TBitmap bitmap = LoadBytes(BmpFixture::Build(layout));
    bitmap.SetPixelFormat(pf24bit);
    // Only a lower bound and a multiple of four are asked of the stride. At width 9 a row has 27
    // pixel bytes, so 28 is the smallest that passes.
    EXPECT_GE(bitmap.RowStride(), 3 * width);
    EXPECT_EQ(bitmap.RowStride() % 4, 0);
    EXPECT_EQ(RowsOf(bitmap), expected);
}

// Width 9 takes 1-bit rows into a second byte, 2-bit rows into a third and 4-bit rows into a
// fifth, so a row longer than one four-byte unit is covered as well.
INSTANTIATE_TEST_SUITE_P(Widths, BmpPadding,
                         testing::Combine(testing::Values(1, 2, 4, 8, 24),
                                          testing::Values(1, 2, 3, 4, 9)),
                         [](const auto& info) {
                             // Spells out both parameters, as in Bits4Width9, which keeps the
                             // names distinct for every pair.
                             return "Bits" + std::to_string(std::get<0>(info.param)) + "Width" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace
