// Stage 5, thinning, in both forms, and SuppressRun itself.
#include "Definition.h"
#include "EdgeWalker.h"
#include "PlaneGrid.h"
#include "StageForms.h"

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

    void Suppress(const TStageForm& form) {
        form.SuppressParallelEdges(Direction.Plane(), Magnitude.Plane(), Edge.Plane(), Edge.Height,
                                   Edge.Width);
    }
};

// The step of SuppressRun for a code and the code itself, by direction index.
void SuppressRunAt(TSuppressionPlanes& planes, int index, int row, int col) {
    const Edge::TStep step = Edge::SuppressionSteps[static_cast<std::size_t>(index)];
    TEdgeWalker::SuppressRun(step.Row, step.Col, row, col,
                             Edge::DirectionCodes[static_cast<std::size_t>(index)],
                             planes.Edge.Height, planes.Edge.Width, planes.Direction.Plane(),
                             planes.Magnitude.Plane(), planes.Edge.Plane());
}

// A band of lines across the picture: each named line holds 255 at positions 2
// to 4 along it, with the line's magnitude. Lines are rows of a 9 x 7 picture
// with code 0, or, turned a quarter, columns of a 7 x 9 picture with code 90.
struct TBandCase {
    std::string Name;
    std::vector<std::pair<int, float>> Lines; // line index, magnitude
    std::set<int> Remaining;
    bool Turned = false;
    friend void PrintTo(const TBandCase& c, std::ostream* os) { *os << c.Name; }
};

std::vector<TBandCase> BandCases() {
    const std::vector<TBandCase> upright = {
        {"OnePixelWide", {{4, 100}}, {4}},
        {"TwoPixelsWide", {{3, 50}, {4, 70}}, {3, 4}},
        {"ThreeWide_70_100_70", {{3, 70}, {4, 100}, {5, 70}}, {3, 4}},
        {"ThreeWide_60p5_70_100", {{3, 60.5f}, {4, 70}, {5, 100}}, {3, 5}},
        {"ThreeWide_100_100_100", {{3, 100}, {4, 100}, {5, 100}}, {3, 4}},
        {"ThreeWide_100p5_Thrice", {{3, 100.5f}, {4, 100.5f}, {5, 100.5f}}, {3, 5}},
        {"ThreeWide_80_80p5_80p2", {{3, 80}, {4, 80.5f}, {5, 80.2f}}, {3, 5}},
        {"ThreeWide_0_0_0", {{3, 0}, {4, 0}, {5, 0}}, {3}},
        {"FourWide_Rising", {{2, 50}, {3, 60}, {4, 70}, {5, 80}}, {2, 5}},
        {"FourWide_Falling", {{2, 80}, {3, 70}, {4, 60}, {5, 50}}, {2, 3}},
        {"FiveWide_PeakInMiddle", {{2, 10}, {3, 20}, {4, 90}, {5, 20}, {6, 10}}, {2, 4}},
        // A walk takes in the outermost line and ends there.
        {"ReachesTheLastLine", {{6, 70}, {7, 100}, {8, 70}}, {6, 7}},
        {"ReachesTheFirstLine", {{0, 100}, {1, 70}, {2, 70}}, {0, 1}}};
    std::vector<TBandCase> cases = upright;
    for (TBandCase c : upright) {
        c.Name += "_Turned";
        c.Turned = true;
        cases.push_back(c);
    }
    return cases;
}

class Band : public EachCaseAndForm<TBandCase> {};

TEST_P(Band, KeepsTheLinesTheSelectionChooses) {
    const TBandCase& c = Case();
    const auto at = [&](int line, int along) {
        return c.Turned ? TPosition{along, line} : TPosition{line, along};
    };
    TSuppressionPlanes planes(c.Turned ? 7 : 9, c.Turned ? 9 : 7, c.Turned ? 90 : 0);
    for (const auto& [line, magnitude] : c.Lines) {
        for (int along = 2; along <= 4; ++along) {
            const auto [row, col] = at(line, along);
            planes.Edge(row, col) = 255;
            planes.Magnitude(row, col) = magnitude;
        }
    }
    planes.Suppress(Form());
    std::set<TPosition> expected;
    for (const int line : c.Remaining)
        for (int along = 2; along <= 4; ++along)
            expected.insert(at(line, along));
    EXPECT_EQ(planes.Marked(), expected);
}

INSTANTIATE_FOR_EACH_CASE_AND_FORM(Cases, Band, BandCases());

// Runs of diagonal codes, walked across the diagonal the code stands for.
struct TDiagonalCase {
    const char* Name;
    std::int32_t Code;
    std::vector<std::pair<TPosition, float>> Pixels;
    std::set<TPosition> Remaining;
    friend void PrintTo(const TDiagonalCase& c, std::ostream* os) { *os << c.Name; }
};

class DiagonalRun : public EachCaseAndForm<TDiagonalCase> {};

TEST_P(DiagonalRun, KeepsTheChosenPixels) {
    const TDiagonalCase& c = Case();
    TSuppressionPlanes planes(9, 9, c.Code);
    for (const auto& [position, magnitude] : c.Pixels) {
        planes.Edge(position.first, position.second) = 255;
        planes.Magnitude(position.first, position.second) = magnitude;
    }
    planes.Suppress(Form());
    EXPECT_EQ(planes.Marked(), c.Remaining);
}

const TDiagonalCase DiagonalCases[] = {
    {"Code45AcrossGoesDownLeft", 45, {{{3, 5}, 70}, {{4, 4}, 100}, {{5, 3}, 70}}, {{3, 5}, {4, 4}}},
    {"Code135AcrossGoesDownRight",
     135,
     {{{3, 3}, 70}, {{4, 4}, 100}, {{5, 5}, 70}},
     {{3, 3}, {4, 4}}},
    {"Code45AlongTheEdgeIsNoRun",
     45,
     {{{3, 3}, 70}, {{4, 4}, 100}, {{5, 5}, 70}},
     {{3, 3}, {4, 4}, {5, 5}}},
    // The visit at (3, 5) clears the start before it, of magnitude 0, and
    // gathers nothing else; the stretch further down the line is walked as
    // any other.
    {"Code45StretchAfterALoneEntryWithoutItsStart",
     45,
     {{{2, 6}, 0}, {{3, 5}, 50}, {{5, 3}, 10}, {{6, 2}, 30}, {{7, 1}, 20}},
     {{3, 5}, {5, 3}, {6, 2}}}};
INSTANTIATE_FOR_EACH_CASE_AND_FORM(Cases, DiagonalRun, DiagonalCases);

class Suppression : public EachForm {};

TEST_P(Suppression, StopsAtAPixelOfAnotherCode) {
    TSuppressionPlanes planes(9, 7, 0);
    for (int row = 3; row <= 5; ++row) {
        planes.Edge(row, 3) = 255;
        planes.Magnitude(row, 3) = row == 5 ? 100.0f : 70.0f;
    }
    planes.Direction(4, 3) = 90;
    planes.Suppress(Form());
    // (4, 3) ends the walk down from (3, 3); it is then visited with code 90 and
    // finds no neighbours along its row.
    EXPECT_EQ(planes.Marked(), (std::set<TPosition>{{3, 3}, {4, 3}, {5, 3}}));
}

TEST_P(Suppression, PassesOverUnknownCodes) {
    TSuppressionPlanes planes(9, 7, 10);
    for (int row = 3; row <= 5; ++row)
        for (int col = 2; col <= 4; ++col)
            planes.Edge(row, col) = 255;
    planes.Suppress(Form());
    EXPECT_EQ(planes.Marked().size(), 9u);
}

TEST_P(Suppression, DiagonalBandWithCode45StaysWhole) {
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
    planes.Suppress(Form());
    EXPECT_EQ(planes.Marked(), band);
}

TEST_P(Suppression, RunLongerThanTheBufferGathersOnlyItsFirst320Pixels) {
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
    planes.Suppress(Form());
    EXPECT_EQ(planes.Marked(), (std::set<TPosition>{{0, 1}, {1, 1}, {321, 1}, {399, 1}}));
}

TEST_P(Suppression, PixelsStillMarkedWhenVisitedSurviveTheStage) {
    // The scan is followed here call by call to know what each visit found; its
    // end result must match the stage's own.
    std::mt19937 random(31);
    for (int attempt = 0; attempt < 50; ++attempt) {
        constexpr int height = 14;
        constexpr int width = 17;
        TSuppressionPlanes followed(height, width, 0);
        TSuppressionPlanes whole(height, width, 0);
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
                // Codes come in patches so that runs of one code form.
                const std::int32_t code = Edge::DirectionCodes[(row / 4 + col / 5 + attempt) % 4];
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
                visited.push_back({row, col});
                SuppressRunAt(followed, Edge::CodeIndex(followed.Direction(row, col)), row, col);
            }
        }
        whole.Suppress(Form());
        ASSERT_EQ(whole.Edge.AllCells(), followed.Edge.AllCells());
        for (const auto& [row, col] : visited)
            ASSERT_EQ(followed.Edge(row, col), 255) << "at " << row << "," << col;
    }
}

TEST(SuppressRun, NeverClearsItsStartPixelAndOnlyClears255) {
    std::mt19937 random(99);
    const auto& codes = Edge::DirectionCodes;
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
        SuppressRunAt(planes, k, startRow, startCol);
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

INSTANTIATE_FOR_EACH_FORM(Suppression);

} // namespace
