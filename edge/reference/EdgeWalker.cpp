#include "EdgeWalker.h"

#include "Definition.h"

#include <array>

namespace {

using Edge::RunBufferSize;

// Whether one axis may move from index i by step s. A step of 0 counts as a
// forward step, so it too stops at the last index.
bool AxisCanMove(int i, int s, int size) {
    return s < 0 ? i > 0 : i < size - 1;
}

bool CanAdvance(int Row, int Col, int RowStep, int ColStep, int Height, int Width) {
    return AxisCanMove(Row, RowStep, Height) && AxisCanMove(Col, ColStep, Width);
}

// Positions are kept as integers rather than single-precision numbers: a float
// loses whole numbers above 2^24, and a picture may be that wide, which would
// clear the wrong pixel or one past the row's end.
struct TRunEntry {
    int Row;
    int Col;
    float Magnitude;
};

struct TRun {
    std::array<TRunEntry, RunBufferSize> RunBuffer;
    int Count = 0;
};

// Appends the marked pixels of direction Code that follow the start pixel along
// (RowStep, ColStep), nearest first, until one does not qualify or the buffer
// is full.
void GatherRun(TRun& run, int RowStep, int ColStep, int StartRow, int StartCol, int Code,
               int Height, int Width, const std::int32_t* const* DirectionPlane,
               const float* const* MagnitudePlane, const std::int32_t* const* EdgePlane) {
    if (!CanAdvance(StartRow, StartCol, RowStep, ColStep, Height, Width))
        return;
    int row = StartRow + RowStep;
    int col = StartCol + ColStep;
    while (run.Count < RunBufferSize && DirectionPlane[row][col] == Code &&
           EdgePlane[row][col] == 255) {
        run.RunBuffer[run.Count] = {row, col, MagnitudePlane[row][col]};
        ++run.Count;
        if (!CanAdvance(row, col, RowStep, ColStep, Height, Width))
            return;
        row += RowStep;
        col += ColStep;
    }
}

} // namespace

void TEdgeWalker::TraceEdge(int RowStep, int ColStep, int StartRow, int StartCol, int Code,
                            int LowerThreshold, int Height, int Width,
                            const std::int32_t* const* DirectionPlane,
                            const float* const* MagnitudePlane, std::int32_t* const* EdgePlane) {
    if (!CanAdvance(StartRow, StartCol, RowStep, ColStep, Height, Width))
        return;
    const auto lower = static_cast<float>(LowerThreshold);
    int row = StartRow + RowStep;
    int col = StartCol + ColStep;
    while (DirectionPlane[row][col] == Code && MagnitudePlane[row][col] > lower) {
        EdgePlane[row][col] = 255;
        if (!CanAdvance(row, col, RowStep, ColStep, Height, Width))
            return;
        row += RowStep;
        col += ColStep;
    }
}

void TEdgeWalker::SuppressRun(int RowStep, int ColStep, int StartRow, int StartCol, int Code,
                              int Height, int Width, const std::int32_t* const* DirectionPlane,
                              const float* const* MagnitudePlane, std::int32_t* const* EdgePlane) {
    // Both walks are gathered before anything is cleared, so they see EdgePlane
    // as it was on entry.
    TRun run;
    GatherRun(run, RowStep, ColStep, StartRow, StartCol, Code, Height, Width, DirectionPlane,
              MagnitudePlane, EdgePlane);
    GatherRun(run, -RowStep, -ColStep, StartRow, StartCol, Code, Height, Width, DirectionPlane,
              MagnitudePlane, EdgePlane);

    Edge::TSelection selection;
    for (int k = 0; k < run.Count; ++k)
        selection.Offer(run.RunBuffer[k].Magnitude, k);
    for (int k = 0; k < run.Count; ++k) {
        if (k != selection.Survivor)
            EdgePlane[run.RunBuffer[k].Row][run.RunBuffer[k].Col] = 0;
    }
}
