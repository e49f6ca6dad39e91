// Stage 3, gradients, in both forms.
#include "CodeByAngle.h"
#include "PlaneGrid.h"
#include "StageForms.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <random>

namespace {

// Codes are 0, 45, 90 or 135 and a magnitude is a square root, so neither value can be a result.
// It also differs from the -1 that CodeByAngle gives on a boundary.
constexpr std::int32_t Unwritten = -7;
constexpr float UnwrittenMagnitude = -1.0f;

// EdgePlane in, the two gradient planes out, the latter pre-filled with values
// the stage never produces so that untouched cells show.
struct TGradientPlanes {
    TGradientPlanes(int height, int width)
        : Edge(height, width), Magnitude(height, width, UnwrittenMagnitude),
          Direction(height, width, Unwritten) {}

    // Calls value row by row from left to right, so a callback that draws random numbers fills the
    // plane the same way each time.
    void FillEdge(const std::function<std::int32_t(int row, int col)>& value) {
        for (int row = 0; row < Edge.Height; ++row)
            for (int col = 0; col < Edge.Width; ++col)
                Edge(row, col) = value(row, col);
    }
    void Compute(const TStageForm& form) {
        form.ComputeGradients(Edge.Plane(), Magnitude.Plane(), Direction.Plane(), Edge.Height,
                              Edge.Width);
    }

    TGrid<std::int32_t> Edge;
    TGrid<float> Magnitude;
    TGrid<std::int32_t> Direction;
};

// The squares fit an int: a gradient reaches at most 4 * 255 = 1020 on either axis, so the sum
// stays within 2080800. The root is taken in double and rounded once to float, and most tests
// compare with it exactly.
float MagnitudeOf(int Gx, int Gy) {
    return static_cast<float>(std::sqrt(static_cast<double>(Gx * Gx + Gy * Gy)));
}

struct TStepCase {
    std::int32_t Before; // value on the left (or upper) side
    std::int32_t After;  // value from column (or row) k on
    // The step lies between K - 1 and K. The cases keep K from 2 to the last inner index, so both
    // sides of the step are cells the stage writes.
    int K;
};

class VerticalStep : public EachCaseAndForm<TStepCase> {};

// The 3 x 3 kernel straddles the step only when centred on column K - 1 or K, where its weights 1,
// 2, 1 add up to 4. For {0, 100, 4}, columns 3 and 4 have Gx = 400 and Gy = 0: magnitude 400,
// angle 90. The falling step {100, 0, 4} gives Gx = -400 and angle -90, which shares code 90.
TEST_P(VerticalStep, GivesCode90BesideTheStepAndFlatElsewhere) {
    const TStepCase& c = Case();
    TGradientPlanes planes(7, 9);
    planes.FillEdge([&](int, int col) { return col < c.K ? c.Before : c.After; });
    planes.Compute(Form());
    // Only inner cells are compared; GradientReach covers the outermost ring.
    for (int row = 1; row < 6; ++row) {
        for (int col = 1; col < 8; ++col) {
            const bool atStep = col == c.K - 1 || col == c.K;
            EXPECT_EQ(planes.Magnitude(row, col),
                      atStep ? MagnitudeOf(4 * (c.After - c.Before), 0) : 0.0f);
            EXPECT_EQ(planes.Direction(row, col), atStep ? 90 : 0) << "at " << row << "," << col;
        }
    }
}

const TStepCase VerticalSteps[] = {{0, 100, 4}, {100, 0, 4}, {3, 250, 2}, {255, 0, 7}};
INSTANTIATE_FOR_EACH_CASE_AND_FORM(Steps, VerticalStep, VerticalSteps);

class HorizontalStep : public EachCaseAndForm<TStepCase> {};

// Gy is the upper row minus the lower, so {0, 100, 4} gives -400 at rows 3 and 4, an angle of 180
// degrees, and {100, 0, 4} gives 400 and 0 degrees. Both have code 0, as flat cells do, so here
// only the magnitude tells the step from its surroundings.
TEST_P(HorizontalStep, GivesCode0BesideTheStepAndFlatElsewhere) {
    const TStepCase& c = Case();
    TGradientPlanes planes(9, 7);
    planes.FillEdge([&](int row, int) { return row < c.K ? c.Before : c.After; });
    planes.Compute(Form());
    for (int row = 1; row < 8; ++row) {
        for (int col = 1; col < 6; ++col) {
            const bool atStep = row == c.K - 1 || row == c.K;
            EXPECT_EQ(planes.Magnitude(row, col),
                      atStep ? MagnitudeOf(0, 4 * (c.Before - c.After)) : 0.0f);
            EXPECT_EQ(planes.Direction(row, col), 0) << "at " << row << "," << col;
        }
    }
}

const TStepCase HorizontalSteps[] = {{0, 100, 4}, {100, 0, 4}, {250, 3, 2}, {0, 255, 7}};
INSTANTIATE_FOR_EACH_CASE_AND_FORM(Steps, HorizontalStep, HorizontalSteps);

struct TDiagonalCase {
    const char* Name;
    std::function<bool(int row, int col)> Bright;
    // Counts diagonals from the edge: 0 is the last bright one, 1 the first dark one.
    std::function<int(int row, int col)> Distance; // 0 and 1: strong band; -1 and 2: weak band
    std::int32_t Code;
    friend void PrintTo(const TDiagonalCase& c, std::ostream* os) { *os << c.Name; }
};

class DiagonalStep : public EachCaseAndForm<TDiagonalCase> {};

// With UpperRightBright, a cell on the diagonal (distance 0) has Gx = Gy = 300, and so has its
// neighbour at distance 1. At -1 and 2 a single corner of the kernel lies across the edge, which
// leaves 100 on each axis. Further away the kernel sees one value and the result is flat.
TEST_P(DiagonalStep, GivesItsDiagonalCodeOnTwoBandsEachSide) {
    const TDiagonalCase& c = Case();
    constexpr int size = 9;
    // Swapping bright and dark negates both gradients and turns the angle by 180 degrees, which
    // must change neither magnitude nor code.
    for (const bool swapped : {false, true}) {
        TGradientPlanes planes(size, size);
        planes.FillEdge([&](int row, int col) { return c.Bright(row, col) != swapped ? 100 : 0; });
        planes.Compute(Form());
        for (int row = 1; row < size - 1; ++row) {
            for (int col = 1; col < size - 1; ++col) {
                const int d = c.Distance(row, col);
                const float expected = (d == 0 || d == 1)    ? MagnitudeOf(300, 300)
                                       : (d == -1 || d == 2) ? MagnitudeOf(100, 100)
                                                             : 0.0f;
                EXPECT_EQ(planes.Magnitude(row, col), expected) << "at " << row << "," << col;
                EXPECT_EQ(planes.Direction(row, col), expected > 0 ? c.Code : 0)
                    << "at " << row << "," << col << (swapped ? " swapped" : "");
            }
        }
    }
}

// The 8 in the second case is size - 1, the picture's other diagonal, so it has to change together
// with size in the test.
const TDiagonalCase DiagonalSteps[] = {
    {"UpperRightBright", [](int row, int col) { return col >= row; },
     [](int row, int col) { return row - col; }, 45},
    {"UpperLeftBright", [](int row, int col) { return row + col <= 8; },
     [](int row, int col) { return row + col - 8; }, 135}};
INSTANTIATE_FOR_EACH_CASE_AND_FORM(Diagonals, DiagonalStep, DiagonalSteps);

struct TNeighbourhoodCase {
    const char* Name;
    std::int32_t Cells[3][3];
    float Magnitude;
    std::int32_t Code;
    friend void PrintTo(const TNeighbourhoodCase& c, std::ostream* os) { *os << c.Name; }
};

class Neighbourhood : public EachCaseAndForm<TNeighbourhoodCase> {};

// A 3 x 3 picture has one inner pixel, so the nine cells are the stage's whole input.
// RightBrighterOnly, for example, has Gx = 10 + 20 + 10 = 40 and Gy = 10 - 10 = 0, hence magnitude
// 40 and code 90.
TEST_P(Neighbourhood, GivesItsMagnitudeAndCode) {
    const TNeighbourhoodCase& c = Case();
    TGradientPlanes planes(3, 3);
    planes.FillEdge([&](int row, int col) { return c.Cells[row][col]; });
    planes.Compute(Form());
    // A tolerance is needed because the expected magnitudes are decimals cut to four places.
    EXPECT_NEAR(planes.Magnitude(1, 1), c.Magnitude, 1e-4);
    EXPECT_EQ(planes.Direction(1, 1), c.Code);
}

// The centre never counts; it is set to show that. The first two lie just past
// 157.5 degrees because the angle divides by 3.14159 rather than pi.
const TNeighbourhoodCase Neighbourhoods[] = {
    {"Plus338Minus816", {{0, 0, 0}, {173, 99, 250}, {66, 250, 250}}, 883.2327f, 0},
    {"Minus338Minus816", {{0, 0, 0}, {250, 99, 173}, {250, 250, 66}}, 883.2327f, 0},
    {"RightBrighterOnly", {{0, 0, 10}, {0, 200, 10}, {0, 0, 10}}, 40.0f, 90},
    {"LowerBrighterOnly", {{0, 0, 0}, {0, 200, 0}, {5, 5, 5}}, 20.0f, 0},
    {"Flat", {{77, 77, 77}, {77, 3, 77}, {77, 77, 77}}, 0.0f, 0}};
INSTANTIATE_FOR_EACH_CASE_AND_FORM(Cases, Neighbourhood, Neighbourhoods);

class ComputeGradients : public EachForm {};

TEST_P(ComputeGradients, WhiteTenByTenAfterSmoothing) {
    TGradientPlanes planes(10, 10);
    planes.FillEdge([](int row, int col) {
        // A plateau of 250 inside a border of 255 two pixels wide. At (1, 1) only the lower right
        // neighbour is darker, by 5, so Gx = -5 and Gy = 5: magnitude A, angle -45, code 135. At
        // (2, 2) three neighbours on that side are darker, giving -15 and 15, which is D.
        return (row >= 2 && row <= 7 && col >= 2 && col <= 7) ? 250 : 255;
    });
    planes.Compute(Form());

    // Magnitudes by their gradients, as (Gx, Gy) symbols: A = 7.0711, B = 15.8114,
    // C = 20, D = 21.2132, 0 = flat.
    const float A = MagnitudeOf(-5, 5);
    const float B = MagnitudeOf(-5, 15);
    const float C = 20.0f;
    const float D = MagnitudeOf(-15, 15);
    // Both tables begin at row 1 and column 1 of the picture, hence the - 1 in the lookups below.
    // Signs do not affect the magnitude, so all four corners share the same symbols.
    const float magnitude[8][8] = {
        {A, B, C, C, C, C, B, A}, {B, D, C, C, C, C, D, B}, {C, C, 0, 0, 0, 0, C, C},
        {C, C, 0, 0, 0, 0, C, C}, {C, C, 0, 0, 0, 0, C, C}, {C, C, 0, 0, 0, 0, C, C},
        {B, D, C, C, C, C, D, B}, {A, B, C, C, C, C, B, A},
    };
    // Opposite corners share a code because their gradients differ only in sign. The zeros in the
    // middle are flat cells, those along the top and bottom are real edges of code 0.
    const std::int32_t code[8][8] = {
        {135, 0, 0, 0, 0, 0, 0, 45},   {90, 135, 0, 0, 0, 0, 45, 90}, {90, 90, 0, 0, 0, 0, 90, 90},
        {90, 90, 0, 0, 0, 0, 90, 90},  {90, 90, 0, 0, 0, 0, 90, 90},  {90, 90, 0, 0, 0, 0, 90, 90},
        {90, 45, 0, 0, 0, 0, 135, 90}, {45, 0, 0, 0, 0, 0, 0, 135},
    };
    for (int row = 1; row <= 8; ++row) {
        for (int col = 1; col <= 8; ++col) {
            EXPECT_EQ(planes.Magnitude(row, col), magnitude[row - 1][col - 1])
                << "at " << row << "," << col;
            EXPECT_EQ(planes.Direction(row, col), code[row - 1][col - 1])
                << "at " << row << "," << col;
        }
    }
    // Checks MagnitudeOf itself against literal values, since the table above is built from it.
    EXPECT_NEAR(A, 7.0711f, 1e-4);
    EXPECT_NEAR(B, 15.8114f, 1e-4);
    EXPECT_NEAR(D, 21.2132f, 1e-4);
}

class GradientReach : public EachCaseAndForm<TSize> {};

// A cell counts as written when its sentinel is gone, whatever value replaced it, so this tests
// reach and not results.
TEST_P(GradientReach, WritesOnlyInsideTheOutermostRing) {
    const TSize& size = Case();
    TGradientPlanes planes(size.Height, size.Width);
    planes.FillEdge([](int row, int col) { return (row * 37 + col * 91) % 256; });
    planes.Compute(Form());
    for (int row = 0; row < size.Height; ++row) {
        for (int col = 0; col < size.Width; ++col) {
            // With fewer than three rows or columns this holds for no cell, so nothing may be
            // written at all; a 3 x 3 plane has one such cell, a 6 x 7 plane 20.
            const bool inside =
                row >= 1 && row < size.Height - 1 && col >= 1 && col < size.Width - 1;
            EXPECT_EQ(planes.Magnitude(row, col) != UnwrittenMagnitude, inside)
                << "at " << row << "," << col;
            EXPECT_EQ(planes.Direction(row, col) != Unwritten, inside)
                << "at " << row << "," << col;
        }
    }
}

// Includes empty planes and ones with a single inner row or column, where a loop bound off by one
// would show.
const TSize ReachSizes[] = {{0, 0}, {1, 1}, {2, 9}, {9, 2}, {3, 9}, {9, 3}, {3, 3}, {6, 7}};
INSTANTIATE_FOR_EACH_CASE_AND_FORM(Sizes, GradientReach, ReachSizes);

// Every magnitude and code against the formula, over many pictures.
TEST_P(ComputeGradients, AgreesWithTheFormulaOnRandomPictures) {
    // The fixed seed is set inside the test, so each form gets the same pictures and a failure
    // repeats.
    std::mt19937 random(2024);
    constexpr int size = 40;
    for (int picture = 0; picture < 60; ++picture) {
        // Every few pictures take only the extremes, for the largest gradients
        // and exact axis and diagonal directions.
        const bool extremes = picture % 3 == 0;
        TGradientPlanes planes(size, size);
        planes.FillEdge([&](int, int) {
            return static_cast<std::int32_t>(extremes ? (random() % 2) * 255 : random() % 256);
        });
        planes.Compute(Form());
        for (int row = 1; row < size - 1; ++row) {
            for (int col = 1; col < size - 1; ++col) {
                const auto e = [&](int m, int n) { return planes.Edge(row + m, col + n); };
                // Right column minus left, positive when brightness rises to the right.
                const int Gx =
                    e(-1, 1) + 2 * e(0, 1) + e(1, 1) - e(-1, -1) - 2 * e(0, -1) - e(1, -1);
                // Upper row minus lower, positive when brightness rises upwards. Reversing this
                // sign would exchange codes 45 and 135.
                const int Gy =
                    e(-1, -1) + 2 * e(-1, 0) + e(-1, 1) - e(1, -1) - 2 * e(1, 0) - e(1, 1);
                // ASSERT stops at the first mismatch; otherwise a broken form could report up to
                // 60 * 38 * 38 = 86640 pixels.
                ASSERT_EQ(planes.Magnitude(row, col), MagnitudeOf(Gx, Gy));
                ASSERT_EQ(planes.Direction(row, col), CodeByAngle(Gx, Gy))
                    << "Gx " << Gx << " Gy " << Gy;
            }
        }
    }
}

INSTANTIATE_FOR_EACH_FORM(ComputeGradients);

} // namespace
