// Stage 2, smoothing, in both forms.
#include "PlaneGrid.h"
#include "StageForms.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>

namespace {

using TPlane = TGrid<std::int32_t>;

// The luminance step leaves the same values in both planes.
void FillBoth(TPlane& gray, TPlane& edge, std::int32_t value) {
    gray.Fill(value);
    edge.Fill(value);
}

void Smooth(const TStageForm& form, TPlane& gray, TPlane& edge) {
    form.SmoothLuminance(gray.Plane(), edge.Plane(), gray.Height, gray.Width);
}

// The 5 x 5 mask reaches two pixels to each side, so only cells with two neighbours in every
// direction are smoothed: rows and columns 2 to 7 of a 10 x 10 plane, none when a side is below 5.
bool IsSmoothed(const TPlane& plane, int row, int col) {
    return row >= 2 && row < plane.Height - 2 && col >= 2 && col < plane.Width - 2;
}

// Inner is Luminance * 156 / 159 rounded down, 156 being the sum of the 25 weights in
// expectedWeights below. For 255 that is 39780 / 159, or 250.
struct TFlatCase {
    std::int32_t Luminance;
    std::int32_t Inner;
};

class FlatSmoothing : public EachCaseAndForm<TFlatCase> {};

TEST_P(FlatSmoothing, InnerCellsDarkenAndTheTwoPixelBorderKeepsItsLuminance) {
    const TFlatCase& c = Case();
    TPlane gray(10, 10);
    TPlane edge(10, 10);
    FillBoth(gray, edge, c.Luminance);
    Smooth(Form(), gray, edge);
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col)
            EXPECT_EQ(edge(row, col), IsSmoothed(edge, row, col) ? c.Inner : c.Luminance)
                << "at " << row << "," << col;
}

// 53 gives exactly 52, while 54 gives 52.98 and still 52, which tells truncation from rounding.
// The cases have no Name, so a run is named by its place here: 5_Fast is {160, 156}.
const TFlatCase FlatCases[] = {{0, 0},     {1, 0},     {53, 52},  {54, 52},
                               {159, 156}, {160, 156}, {255, 250}};
INSTANTIATE_FOR_EACH_CASE_AND_FORM(Levels, FlatSmoothing, FlatCases);

class SmoothLuminance : public EachForm {};

TEST_P(SmoothLuminance, SpreadsABrightPixelUnevenlyAlongItsRow) {
    TPlane gray(11, 11);
    TPlane edge(11, 11);
    gray(5, 5) = 255;
    edge(5, 5) = 255;
    Smooth(Form(), gray, edge);
    // The mask is not symmetric in its middle row. Cell (5, 3) sees the bright pixel two columns
    // to its right, with weight 2: 510 / 159 gives 3. Cell (5, 7) sees it two columns to its left,
    // with weight 5: 1275 / 159 gives 8.
    const std::int32_t block[5][5] = {
        {3, 6, 8, 6, 3},    {6, 14, 19, 14, 6}, {3, 19, 24, 19, 8},
        {6, 14, 19, 14, 6}, {3, 6, 8, 6, 3},
    };
    // Rows and columns 2 to 8 are all the smoothed cells of an 11 x 11 plane, so the ring of zeros
    // around the block is checked too.
    for (int row = 2; row <= 8; ++row) {
        for (int col = 2; col <= 8; ++col) {
            const bool inBlock = row >= 3 && row <= 7 && col >= 3 && col <= 7;
            EXPECT_EQ(edge(row, col), inBlock ? block[row - 3][col - 3] : 0)
                << "at " << row << "," << col;
        }
    }
}

TEST_P(SmoothLuminance, WeighsEachSourcePixelByItsPlaceInTheMask) {
    // One pixel at a time lit with a value whose product with any weight still
    // divides exactly by 159.
    const std::int32_t expectedWeights[5][5] = {
        {2, 4, 5, 4, 2}, {4, 9, 12, 9, 4}, {5, 12, 15, 12, 2}, {4, 9, 12, 9, 4}, {2, 4, 5, 4, 2},
    };
    for (int m = -2; m <= 2; ++m) {
        for (int n = -2; n <= 2; ++n) {
            // In a 5 x 5 plane only (2, 2) is smoothed. Only GrayPlane is lit, so a stage that
            // read its input from EdgePlane would fail here.
            TPlane gray(5, 5);
            TPlane edge(5, 5);
            gray(2 + m, 2 + n) = 159;
            Smooth(Form(), gray, edge);
            EXPECT_EQ(edge(2, 2), expectedWeights[m + 2][n + 2]) << "offset " << m << "," << n;
        }
    }
}

TEST_P(SmoothLuminance, FiveRowsSmoothOnlyTheMiddleRow) {
    TPlane gray(5, 9);
    TPlane edge(5, 9);
    FillBoth(gray, edge, 100);
    Smooth(Form(), gray, edge);
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 9; ++col)
            EXPECT_EQ(edge(row, col), (row == 2 && col >= 2 && col <= 6) ? 98 : 100)
                << "at " << row << "," << col;
}

TEST_P(SmoothLuminance, LeavesGrayPlaneAlone) {
    TPlane gray(8, 8);
    TPlane edge(8, 8);
    // A fixed seed gives the same picture in every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            gray(row, col) = edge(row, col) = static_cast<std::int32_t>(random() % 256);
    const auto before = gray.AllCells();
    Smooth(Form(), gray, edge);
    EXPECT_EQ(gray.AllCells(), before);
}

INSTANTIATE_FOR_EACH_FORM(SmoothLuminance);

class TooSmallToSmooth : public EachCaseAndForm<TSize> {};

TEST_P(TooSmallToSmooth, LeavesEdgePlaneEqualToGrayPlane) {
    const TSize& size = Case();
    TPlane gray(size.Height, size.Width);
    TPlane edge(size.Height, size.Width);
    std::mt19937 random(7);
    for (int row = 0; row < size.Height; ++row)
        for (int col = 0; col < size.Width; ++col)
            gray(row, col) = edge(row, col) = static_cast<std::int32_t>(random() % 256);
    Smooth(Form(), gray, edge);
    EXPECT_EQ(edge.AllCells(), gray.AllCells());
}

// Each size has a side below 5 and so no cell to smooth; {4, 9} and {9, 4} fall short by a single
// row or column.
const TSize TooSmallSizes[] = {{0, 0}, {1, 1}, {4, 9}, {9, 4}, {4, 4}, {2, 30}, {30, 3}};
INSTANTIATE_FOR_EACH_CASE_AND_FORM(Sizes, TooSmallToSmooth, TooSmallSizes);

} // namespace
