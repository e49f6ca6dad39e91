#include "EdgeWalker.h"
#include "PlaneGrid.h"
#include "Standalone.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using TPosition = std::pair<int, int>;

struct TSuppressionPlanes : TWalkPlanes {
    TSuppressionPlanes(int height, int width, std::int32_t code)
        : TWalkPlanes(height, width, code) {}

    void Suppress() {
        Edge::Standalone::SuppressParallelEdges(Direction.Plane(), Magnitude.Plane(), Edge.Plane(),
                                                Edge.Height, Edge.Width);
    }
};

// A band of lines across the picture: each named line holds 255 at positions 2
// to 4 along it, with the line's magnitude.
struct TBandCase {
    const char* Name;
    std::vector<std::pair<int, float>> Lines; // line index, magnitude
    std::set<int> Remaining;
    friend void PrintTo(const TBandCase& c, std::ostream* os) { *os << c.Name; }
};

// Lines are rows of a 9 x 7 picture with code 0, or, turned a quarter, columns
// of a 7 x 9 picture with code 90.
class Band : public testing::TestWithParam<std::tuple<TBandCase, bool>> {};

TEST_P(Band, KeepsTheLinesTheSelectionChooses) {
    const auto& [c, turned] = GetParam();
    const auto at = [&](int line, int along) {
        return turned ? TPosition{along, line} : TPosition{line, along};
    };
    TSuppressionPlanes planes(turned ? 7 : 9, turned ? 9 : 7, turned ? 90 : 0);
    for (const auto& [line, magnitude] : c.Lines) {
        for (int along = 2; along <= 4; ++along) {
            const auto [row, col] = at(line, along);
            planes.Edge(row, col) = 255;
            planes.Magnitude(row, col) = magnitude;
        }
    }
    planes.Suppress();
    std::set<TPosition> expected;
    for (const int line : c.Remaining)
        for (int along = 2; along <= 4; ++along)
            expected.insert(at(line, along));
    EXPECT_EQ(planes.Marked(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Band,
    testing::Combine(
        testing::Values(
            TBandCase{"OnePixelWide", {{4, 100}}, {4}},
            TBandCase{"TwoPixelsWide", {{3, 50}, {4, 70}}, {3, 4}},
            TBandCase{"ThreeWide_70_100_70", {{3, 70}, {4, 100}, {5, 70}}, {3, 4}},
            TBandCase{"ThreeWide_60p5_70_100", {{3, 60.5f}, {4, 70}, {5, 100}}, {3, 5}},
            TBandCase{"ThreeWide_100_100_100", {{3, 100}, {4, 100}, {5, 100}}, {3, 4}},
            TBandCase{"ThreeWide_100p5_Thrice", {{3, 100.5f}, {4, 100.5f}, {5, 100.5f}}, {3, 5}},
            TBandCase{"ThreeWide_80_80p5_80p2", {{3, 80}, {4, 80.5f}, {5, 80.2f}}, {3, 5}},
            TBandCase{"ThreeWide_0_0_0", {{3, 0}, {4, 0}, {5, 0}}, {3}},
            TBandCase{"FourWide_Rising", {{2, 50}, {3, 60}, {4, 70}, {5, 80}}, {2, 5}},
            TBandCase{"FourWide_Falling", {{2, 80}, {3, 70}, {4, 60}, {5, 50}}, {2, 3}},
            TBandCase{
                "FiveWide_PeakInMiddle", {{2, 10}, {3, 20}, {4, 90}, {5, 20}, {6, 10}}, {2, 4}},
            // A walk takes in the outermost line and ends there.
            TBandCase{"ReachesTheLastLine", {{6, 70}, {7, 100}, {8, 70}}, {6, 7}},
            TBandCase{"ReachesTheFirstLine", {{0, 100}, {1, 70}, {2, 70}}, {0, 1}}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<TBandCase, bool>>& info) {
        return std::string(std::get<0>(info.param).Name) +
               (std::get<1>(info.param) ? "_Turned" : "");
    });

// Runs of diagonal codes, walked across the diagonal the code stands for.
struct TDiagonalCase {
    const char* Name;
    std::int32_t Code;
    std::vector<std::pair<TPosition, float>> Pixels;
    std::set<TPosition> Remaining;
    friend void PrintTo(const TDiagonalCase& c, std::ostream* os) { *os << c.Name; }
};

class DiagonalRun : public testing::TestWithParam<TDiagonalCase> {};

TEST_P(DiagonalRun, KeepsTheChosenPixels) {
    const TDiagonalCase& c = GetParam();
    TSuppressionPlanes planes(9, 9, c.Code);
    for (const auto& [position, magnitude] : c.Pixels) {
        planes.Edge(position.first, position.second) = 255;
        planes.Magnitude(position.first, position.second) = magnitude;
    }
    planes.Suppress();
    EXPECT_EQ(planes.Marked(), c.Remaining);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiagonalRun,
                         testing::Values(TDiagonalCase{"Code45AcrossGoesDownLeft",
                                                       45,
                                                       {{{3, 5}, 70}, {{4, 4}, 100}, {{5, 3}, 70}},
                                                       {{3, 5}, {4, 4}}},
                                         TDiagonalCase{"Code135AcrossGoesDownRight",
                                                       135,
                                                       {{{3, 3}, 70}, {{4, 4}, 100}, {{5, 5}, 70}},
                                                       {{3, 3}, {4, 4}}},
                                         TDiagonalCase{"Code45AlongTheEdgeIsNoRun",
                                                       45,
                                                       {{{3, 3}, 70}, {{4, 4}, 100}, {{5, 5}, 70}},
                                                       {{3, 3}, {4, 4}, {5, 5}}}),
                         [](const testing::TestParamInfo<TDiagonalCase>& info) {
                             return info.param.Name;
                         });

TEST(Suppression, StopsAtAPixelOfAnotherCode) {
    TSuppressionPlanes planes(9, 7, 0);
    for (int row = 3; row <= 5; ++row) {
        planes.Edge(row, 3) = 255;
        planes.Magnitude(row, 3) = row == 5 ? 100.0f : 70.0f;
    }
    planes.Direction(4, 3) = 90;
    planes.Suppress();
    // (4, 3) ends the walk down from (3, 3); it is then visited with code 90 and
    // finds no neighbours along its row.
    EXPECT_EQ(planes.Marked(), (std::set<TPosition>{{3, 3}, {4, 3}, {5, 3}}));
}

TEST(Suppression, PassesOverUnknownCodes) {
    TSuppressionPlanes planes(9, 7, 10);
    for (int row = 3; row <= 5; ++row)
        for (int col = 2; col <= 4; ++col)
            planes.Edge(row, col) = 255;
    planes.Suppress();
    EXPECT_EQ(planes.Marked().size(), 9u);
}

TEST(Suppression, DiagonalBandWithCode45StaysWhole) {
    TSuppressionPlanes planes(9, 9, 45);
    std::mt19937 random(5);
    std::set<TPosition> band;
    for (int row = 0; row < 9; ++row) {
        for (int col = 0; col < 9; ++col) {
            if (col - row >= -1 && col - row <= 1) {
                planes.Edge(row, col) = 255;
                planes.Magnitude(row, col) = 1.0f + static_cast<float>(random() % 2000) / 10.0f;
                band.insert({row, col});
            }
        }
    }
    planes.Suppress();
    EXPECT_EQ(planes.Marked(), band);
}

TEST(Suppression, RunLongerThanTheBufferGathersOnlyItsFirst320Pixels) {
    // A column of 400 marked pixels whose magnitudes grow downwards. From row 1
    // the first walk fills the buffer with rows 2 to 321, so the second walk
    // cannot take row 0 in; row 321 survives. The next visit, row 321, gathers
    // rows 322 to 399, of which the last survives.
    constexpr int height = 400;
    TSuppressionPlanes planes(height, 3, 0);
    for (int row = 0; row < height; ++row) {
        planes.Edge(row, 1) = 255;
        planes.Magnitude(row, 1) = static_cast<float>(row);
    }
    planes.Suppress();
    EXPECT_EQ(planes.Marked(), (std::set<TPosition>{{0, 1}, {1, 1}, {321, 1}, {399, 1}}));
}

TEST(Suppression, PixelsStillMarkedWhenVisitedSurviveTheStage) {
    // The scan is followed here call by call to know what each visit found; its
    // end result must match the stage's own.
    const std::pair<int, int> steps[] = {{1, 0}, {1, -1}, {0, 1}, {1, 1}};
    const std::int32_t codes[] = {0, 45, 90, 135};
    std::mt19937 random(31);
    for (int attempt = 0; attempt < 50; ++attempt) {
        constexpr int height = 14;
        constexpr int width = 17;
        TSuppressionPlanes followed(height, width, 0);
        TSuppressionPlanes whole(height, width, 0);
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
                // Codes come in patches so that runs of one code form.
                const std::int32_t code = codes[(row / 4 + col / 5 + attempt) % 4];
                const std::int32_t mark = random() % 5 == 0 ? 0 : 255;
                const float magnitude = random() % 2 == 0
                                            ? static_cast<float>(1 + random() % 40)
                                            : static_cast<float>(1 + random() % 400) / 10.0f;
                for (TSuppressionPlanes* planes : {&followed, &whole}) {
                    planes->Direction(row, col) = code;
                    planes->Edge(row, col) = mark;
                    planes->Magnitude(row, col) = magnitude;
                }
            }
        }
        std::vector<TPosition> visited;
        for (int row = 1; row < height - 1; ++row) {
            for (int col = 1; col < width - 1; ++col) {
                if (followed.Edge(row, col) != 255)
                    continue;
                const std::int32_t code = followed.Direction(row, col);
                const auto& step = steps[code / 45];
                visited.push_back({row, col});
                TEdgeWalker::SuppressRun(step.first, step.second, row, col, code, height, width,
                                         followed.Direction.Plane(), followed.Magnitude.Plane(),
                                         followed.Edge.Plane());
            }
        }
        whole.Suppress();
        ASSERT_EQ(whole.Edge.AllCells(), followed.Edge.AllCells());
        for (const auto& [row, col] : visited)
            ASSERT_EQ(followed.Edge(row, col), 255) << "at " << row << "," << col;
    }
}

TEST(SuppressRun, NeverClearsItsStartPixelAndOnlyClears255) {
    std::mt19937 random(99);
    const std::int32_t codes[] = {0, 45, 90, 135};
    const std::pair<int, int> steps[] = {{1, 0}, {1, -1}, {0, 1}, {1, 1}};
    for (int attempt = 0; attempt < 200; ++attempt) {
        TSuppressionPlanes planes(12, 12, 0);
        for (int row = 0; row < 12; ++row) {
            for (int col = 0; col < 12; ++col) {
                planes.Edge(row, col) = random() % 4 == 0 ? 0 : 255;
                planes.Direction(row, col) = codes[random() % 4];
                planes.Magnitude(row, col) = static_cast<float>(random() % 3000) / 10.0f;
            }
        }
        const int startRow = 1 + static_cast<int>(random() % 10);
        const int startCol = 1 + static_cast<int>(random() % 10);
        planes.Edge(startRow, startCol) = 255;
        const int k = static_cast<int>(random() % 4);
        const auto before = planes.Edge.AllCells();
        TEdgeWalker::SuppressRun(steps[k].first, steps[k].second, startRow, startCol, codes[k], 12,
                                 12, planes.Direction.Plane(), planes.Magnitude.Plane(),
                                 planes.Edge.Plane());
        ASSERT_EQ(planes.Edge(startRow, startCol), 255);
        for (int row = 0; row < 12; ++row) {
            for (int col = 0; col < 12; ++col) {
                const std::int32_t now = planes.Edge(row, col);
                const std::int32_t was = before[row][col];
                ASSERT_TRUE(now == was || (was == 255 && now == 0)) << "at " << row << "," << col;
                // Only pixels of the start pixel's code are gathered.
                if (now != was) {
                    ASSERT_EQ(planes.Direction(row, col), codes[k]);
                }
            }
        }
    }
}

} // namespace
