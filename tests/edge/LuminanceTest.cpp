// Stage 1 and the write-back, in both forms.
#include "PlaneGrid.h"
#include "StageForms.h"
#include "TestPictures.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The tests reach the stage only through Form(), so one body and one set of expected values hold
// for each form.
class ComputeLuminance : public EachForm {};
class WriteBackEdges : public EachForm {};

struct TLuminanceCase {
    TPixel Pixel;
    std::int32_t Luminance;
};

// All cases side by side in one row, so that the byte order within a pixel and
// the pixel order within a row both count.
TEST_P(ComputeLuminance, WeighsBlueGreenAndRedAndRoundsDown) {
    // Pixels are given as blue, green, red. Weights of 28, 151 and 77 over 256 fit all twelve
    // cases: blue 10 gives 280 / 256, cut to 1, and blue 9 gives 252 / 256, cut to 0. The pure
    // colours add up to only 253 while white gives 255, so the cut must come after summing, not
    // per channel.
    const std::vector<TLuminanceCase> cases = {
        {{0, 0, 255}, 76},      {{0, 255, 0}, 150}, {{255, 0, 0}, 27},      {{128, 128, 128}, 128},
        {{255, 255, 255}, 255}, {{0, 0, 0}, 0},     {{254, 255, 255}, 254}, {{255, 254, 255}, 254},
        {{255, 255, 254}, 254}, {{1, 1, 2}, 1},     {{10, 0, 0}, 1},        {{9, 0, 0}, 0},
    };
    const int width = static_cast<int>(cases.size());
    const TBitmap picture = MakePicture(width, 1, [&](int, int col) { return cases[col].Pixel; });
    // Filled with -1, which no luminance equals; with 0, a skipped cell would pass for the black
    // pixel.
    TGrid<std::int32_t> gray(1, width, -1);
    TGrid<std::int32_t> edge(1, width, -1);
    Form().ComputeLuminance(picture, gray.Plane(), edge.Plane());
    for (int col = 0; col < width; ++col) {
        EXPECT_EQ(gray(0, col), cases[col].Luminance) << "case " << col;
        EXPECT_EQ(edge(0, col), cases[col].Luminance) << "case " << col;
    }
}

// The 256 cells cover each level from 0 to 255 once. Weights adding up to even slightly less than
// one would lower some level after rounding down.
TEST_P(ComputeLuminance, GreyGivesItsOwnLevel) {
    const TBitmap picture = MakePicture(16, 16, [](int row, int col) {
        const auto v = static_cast<std::uint8_t>(row * 16 + col);
        return TPixel{v, v, v};
    });
    TGrid<std::int32_t> gray(16, 16);
    TGrid<std::int32_t> edge(16, 16);
    Form().ComputeLuminance(picture, gray.Plane(), edge.Plane());
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col)
            EXPECT_EQ(gray(row, col), row * 16 + col);
    EXPECT_EQ(edge.AllCells(), gray.AllCells());
}

// MakePicture takes the width first, TGrid the height. Reading the rows from the bottom up would
// put {20, 21} first.
TEST_P(ComputeLuminance, RowZeroIsTheTopRow) {
    const TBitmap picture = MakePicture(2, 3, [](int row, int col) {
        const auto v = static_cast<std::uint8_t>(10 * row + col);
        return TPixel{v, v, v};
    });
    TGrid<std::int32_t> gray(3, 2);
    TGrid<std::int32_t> edge(3, 2);
    Form().ComputeLuminance(picture, gray.Plane(), edge.Plane());
    EXPECT_EQ(gray.AllCells(),
              (std::vector<std::vector<std::int32_t>>{{0, 1}, {10, 11}, {20, 21}}));
}

TEST_P(WriteBackEdges, WritesTheLowEightBitsIntoAllThreeBytes) {
    // Values above 255 tell masking from clamping: 256 must become 0 and 0x180 must become 0x80,
    // where clamping would give 255 for both.
    const std::vector<std::int32_t> values = {0, 255, 0x1FF, 256, 0x180};
    const std::vector<std::uint8_t> written = {0, 255, 255, 0, 0x80};
    const int width = static_cast<int>(values.size());
    // The middle byte, 7, equals none of the written values, so a pixel left untouched shows.
    TBitmap picture = MakePicture(width, 2, [](int row, int col) {
        return TPixel{static_cast<std::uint8_t>(col), 7, static_cast<std::uint8_t>(row)};
    });
    TGrid<std::int32_t> edge(2, width);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < width; ++col)
            edge(row, col) = values[col];
    Form().WriteBackEdges(edge.Plane(), picture);
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < width; ++col) {
            const std::uint8_t v = written[col];
            EXPECT_EQ(PixelAt(picture, row, col), (TPixel{v, v, v})) << row << "," << col;
        }
    }
}

TEST_P(WriteBackEdges, LeavesTheRowPaddingAlone) {
    // One pixel a row leaves a byte of padding before the next 4-byte boundary.
    TBitmap picture = MakePicture(1, 3, [](int, int) { return Black; });
    // Byte 3 is padding only if the stride exceeds the three pixel bytes; otherwise the marker
    // would land outside its own row.
    ASSERT_GT(picture.RowStride(), 3);
    for (int row = 0; row < 3; ++row)
        picture.ScanLine(row)[3] = 0xAB;
    TGrid<std::int32_t> edge(3, 1, 255);
    Form().WriteBackEdges(edge.Plane(), picture);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(PixelAt(picture, row, 0), White);
        EXPECT_EQ(picture.ScanLine(row)[3], 0xAB);
    }
}

INSTANTIATE_FOR_EACH_FORM(ComputeLuminance);
INSTANTIATE_FOR_EACH_FORM(WriteBackEdges);

} // namespace
