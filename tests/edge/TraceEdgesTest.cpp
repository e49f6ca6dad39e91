// Stage 4, tracing with clean-up, in both forms, and TraceEdge itself.
#include "EdgeWalker.h"
#include "PlaneGrid.h"
#include "StageForms.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

namespace {

using TPosition = std::pair<int, int>;

struct TCell {
    int Row;
    int Col;
    float Magnitude;
    std::int32_t Code;
};

// The planes as tracing finds them: by default every code 0, every magnitude 0
// and EdgePlane 100.
struct TTracePlanes : TWalkPlanes {
    TTracePlanes(int height, int width) : TWalkPlanes(height, width, 0, 100) {}

    // Cells not listed keep magnitude 0, which ends any walk that reaches them. EdgePlane is left
    // at its 100.
    void Set(const std::vector<TCell>& cells) {
        for (const TCell& cell : cells) {
            Magnitude(cell.Row, cell.Col) = cell.Magnitude;
            Direction(cell.Row, cell.Col) = cell.Code;
        }
    }
    // Tracing writes 255 into EdgePlane; the clean-up then turns everything that is not 255 into
    // 0, including the 100 that untouched cells still hold.
    void TraceAndCleanUp(const TStageForm& form) {
        form.TraceStrongPixels(Direction.Plane(), Magnitude.Plane(), Edge.Plane(), Edge.Height,
                               Edge.Width, {});
        form.CleanUpEdges(Edge.Plane(), Edge.Height, Edge.Width);
    }
    // Marked does not report a left-over 100, so this check is needed beside it. An empty plane
    // passes.
    bool OnlyZeroAnd255() const {
        for (const auto& row : Edge.AllCells())
            for (const std::int32_t value : row)
                if (value != 0 && value != 255)
                    return false;
        return true;
    }
};

struct TTraceCase {
    // Goes into the test name, as in HorizontalLine_Fast, so it must be unique in its table and
    // hold only letters, digits and underscores.
    const char* Name;
    std::vector<TCell> Cells;
    std::set<TPosition> Marked;
    // googletest finds this overload by argument lookup and prints the name instead of the bytes
    // of the struct.
    friend void PrintTo(const TTraceCase& c, std::ostream* os) { *os << c.Name; }
};

class Tracing : public EachCaseAndForm<TTraceCase> {};

TEST_P(Tracing, MarksExactlyTheTracedPixels) {
    const TTraceCase& c = Case();
    TTracePlanes planes(9, 9);
    planes.Set(c.Cells);
    planes.TraceAndCleanUp(Form());
    EXPECT_EQ(planes.Marked(), c.Marked);
    EXPECT_TRUE(planes.OnlyZeroAnd255());
}

// The nearest floats above the two limits, to show that both comparisons are strict. They must
// stay above TraceCases, which copies them while the globals are initialised from top to bottom.
const float JustAbove60 = std::nextafter(60.0f, 100.0f);
const float JustAbove30 = std::nextafter(30.0f, 100.0f);

// A pixel above 60 starts a walk along its code: 0 goes right, 45 down right, 90 down and 135 down
// left. The walk marks each next pixel while it has the same code and a magnitude above 30, but
// not the start itself. In ThroughWeakPixels the walk from (4, 2) marks 40 and 31 and ends at 30,
// so the 50 behind it is never reached. In HorizontalLine every pixel starts a walk, and only (4,
// 2), with no start before it, stays unmarked.
const TTraceCase TraceCases[] = {
    {"IsolatedStrongPixel", {{4, 4, 80, 0}}, {}},
    {"ThroughWeakPixels",
     {{4, 2, 80, 0}, {4, 3, 40, 0}, {4, 4, 31, 0}, {4, 5, 30, 0}, {4, 6, 50, 0}},
     {{4, 3}, {4, 4}}},
    {"HorizontalLine",
     {{4, 2, 80, 0}, {4, 3, 80, 0}, {4, 4, 80, 0}, {4, 5, 80, 0}, {4, 6, 80, 0}},
     {{4, 3}, {4, 4}, {4, 5}, {4, 6}}},
    {"VerticalLine",
     {{2, 4, 80, 90}, {3, 4, 80, 90}, {4, 4, 80, 90}, {5, 4, 80, 90}, {6, 4, 80, 90}},
     {{3, 4}, {4, 4}, {5, 4}, {6, 4}}},
    {"Exactly60StartsNothing", {{4, 4, 60, 0}, {4, 5, 50, 0}}, {}},
    {"JustAbove60Starts", {{4, 4, JustAbove60, 0}, {4, 5, 50, 0}}, {{4, 5}}},
    {"Exactly30EndsUnmarked", {{4, 3, 80, 0}, {4, 4, 30, 0}, {4, 5, 50, 0}}, {}},
    {"JustAbove30Continues", {{4, 3, 80, 0}, {4, 4, JustAbove30, 0}}, {{4, 4}}},
    {"OtherCodeEndsTheTrace",
     {{4, 3, 80, 0}, {4, 4, 50, 0}, {4, 5, 50, 45}, {4, 6, 50, 0}},
     {{4, 4}}},
    {"ReachesTheLastColumn", {{4, 7, 80, 0}, {4, 8, 50, 0}}, {{4, 8}}},
    {"LastColumnTooWeak", {{4, 7, 80, 0}, {4, 8, 20, 0}}, {}},
    {"UnknownCodeStartsNothing", {{4, 4, 80, 10}, {4, 5, 50, 10}}, {}},
    {"Code45GoesDownRight",
     {{2, 2, 80, 45}, {3, 3, 40, 45}, {4, 4, 40, 45}, {1, 1, 40, 45}},
     {{3, 3}, {4, 4}}},
    {"Code135GoesDownLeft",
     {{2, 6, 80, 135}, {3, 5, 40, 135}, {4, 4, 40, 135}, {1, 7, 40, 135}},
     {{3, 5}, {4, 4}}},
    {"Code90ReachesTheBottomRow",
     {{6, 4, 80, 90}, {7, 4, 40, 90}, {8, 4, 40, 90}},
     {{7, 4}, {8, 4}}},
    {"Code135ReachesTheFirstColumn",
     {{5, 2, 80, 135}, {6, 1, 40, 135}, {7, 0, 40, 135}, {8, 0, 40, 135}},
     {{6, 1}, {7, 0}}},
    {"Code45ReachesTheCorner", {{6, 6, 80, 45}, {7, 7, 40, 45}, {8, 8, 40, 45}}, {{7, 7}, {8, 8}}},
    {"StartMarkedOnlyByAnotherTrace", {{4, 2, 80, 0}, {4, 3, 80, 0}, {4, 1, 20, 0}}, {{4, 3}}}};
INSTANTIATE_FOR_EACH_CASE_AND_FORM(Cases, Tracing, TraceCases);

struct TCleanUpCase {
    std::int32_t Before;
    std::int32_t After;
};

class CleanUp : public EachCaseAndForm<TCleanUpCase> {};

TEST_P(CleanUp, KeepsOnly0And255EverywhereIncludingTheOutermostRing) {
    const TCleanUpCase& c = Case();
    // Corners, sides and the centre: unlike tracing, the clean-up has to cover the outermost ring
    // as well.
    for (const TPosition& position :
         std::vector<TPosition>{{0, 0}, {0, 5}, {8, 8}, {3, 0}, {4, 4}}) {
        TGrid<std::int32_t> edge(9, 9, 0);
        edge(position.first, position.second) = c.Before;
        Form().CleanUpEdges(edge.Plane(), 9, 9);
        EXPECT_EQ(edge(position.first, position.second), c.After)
            << "at " << position.first << "," << position.second;
    }
}

// The values next to 255 must go, and so must -1, whose lowest byte is 255: the whole 32-bit value
// has to be compared, not a byte of it.
const TCleanUpCase CleanUpCases[] = {{0, 0},   {255, 255}, {1, 0},   {128, 0},
                                     {250, 0}, {254, 0},   {256, 0}, {-1, 0}};
INSTANTIATE_FOR_EACH_CASE_AND_FORM(Values, CleanUp, CleanUpCases);

class TracingAndCleanUp : public EachForm {};

TEST_P(TracingAndCleanUp, KeepsUntracedWhitePixelsOfTheFrame) {
    TTracePlanes planes(9, 9);
    // Every magnitude is 0, so nothing is traced and these pixels stay only because they already
    // hold 255. (1, 4) lies just inside the outermost ring; the others lie on it.
    for (const auto& [row, col] : std::vector<TPosition>{{0, 0}, {1, 4}, {8, 2}, {5, 8}})
        planes.Edge(row, col) = 255;
    planes.Edge(0, 3) = 254;
    planes.TraceAndCleanUp(Form());
    EXPECT_EQ(planes.Marked(), (std::set<TPosition>{{0, 0}, {1, 4}, {8, 2}, {5, 8}}));
}

INSTANTIATE_FOR_EACH_FORM(TracingAndCleanUp);

class TooSmallToTrace : public EachCaseAndForm<TSize> {};

TEST_P(TooSmallToTrace, OnlyCleansUp) {
    const TSize& size = Case();
    TTracePlanes planes(size.Height, size.Width);
    // Strong everywhere, so any scanned pixel would trace its neighbour.
    planes.Magnitude.Fill(80.0f);
    std::set<TPosition> white;
    for (int row = 0; row < size.Height; ++row) {
        for (int col = 0; col < size.Width; ++col) {
            // White goes on every third diagonal only. A walk that wrongly started would run right
            // through cells that are not white and add them to Marked.
            if ((row + col) % 3 == 0) {
                planes.Edge(row, col) = 255;
                white.insert({row, col});
            }
        }
    }
    planes.TraceAndCleanUp(Form());
    EXPECT_EQ(planes.Marked(), white);
    EXPECT_TRUE(planes.OnlyZeroAnd255());
}

// The scan for strong pixels leaves out the outermost ring, so a picture with a side below 3 has
// no pixel to start from.
const TSize TooSmallSizes[] = {{0, 0}, {1, 1}, {2, 9}, {9, 2}, {2, 2}, {1, 20}};
INSTANTIATE_FOR_EACH_CASE_AND_FORM(Sizes, TooSmallToTrace, TooSmallSizes);

// A start pixel and a step that TraceEdge must refuse because of where the start lies in a 5 x 5
// plane.
struct TEdgeOfPlaneCase {
    const char* Name;
    int RowStep;
    int ColStep;
    int StartRow;
    int StartCol;
    friend void PrintTo(const TEdgeOfPlaneCase& c, std::ostream* os) { *os << c.Name; }
};

class StartThatCannotAdvance : public testing::TestWithParam<TEdgeOfPlaneCase> {};

TEST_P(StartThatCannotAdvance, MarksNothing) {
    const TEdgeOfPlaneCase& c = GetParam();
    TTracePlanes planes(5, 5);
    // With every magnitude at 80 and every code 0, neither the limit of 30 nor the code can end a
    // walk; only the bounds of the plane can.
    planes.Magnitude.Fill(80.0f);
    // Called directly because the stage itself starts no walk in the outermost ring, where all
    // these starts lie. In RightAlongLastRow the next pixel, (4, 3), is inside the plane and
    // strong, and must still stay unmarked.
    TEdgeWalker::TraceEdge(c.RowStep, c.ColStep, c.StartRow, c.StartCol, 0, 30, 5, 5,
                           planes.Direction.Plane(), planes.Magnitude.Plane(), planes.Edge.Plane());
    // No clean-up has run, so the cells still hold 100, which Marked does not count.
    EXPECT_TRUE(planes.Marked().empty());
}

// A zero step still counts as moving forward, so it cannot leave the last row or
// column either.
INSTANTIATE_TEST_SUITE_P(Starts, StartThatCannotAdvance,
                         testing::Values(TEdgeOfPlaneCase{"RightFromLastColumn", 0, 1, 2, 4},
                                         TEdgeOfPlaneCase{"RightAlongLastRow", 0, 1, 4, 2},
                                         TEdgeOfPlaneCase{"DownFromLastRow", 1, 0, 4, 2},
                                         TEdgeOfPlaneCase{"DownInLastColumn", 1, 0, 2, 4},
                                         TEdgeOfPlaneCase{"LeftFromFirstColumn", 1, -1, 2, 0},
                                         TEdgeOfPlaneCase{"UpFromFirstRow", -1, 0, 0, 2}),
                         [](const testing::TestParamInfo<TEdgeOfPlaneCase>& info) {
                             // These cases run without a stage form, so the name stands alone with
                             // no _Plain or _Fast after it.
                             return info.param.Name;
                         });

} // namespace
