/*
 * Scans the pixels inside a one-pixel border and hands those marked 255 to
 * TEdgeWalker::SuppressRun, with a step across the edge chosen from their direction code.
 */
#include "EdgeWalker.h"
#include "ReferenceStages.h"

#include <optional>

namespace Reference {
namespace {

struct TStep {
    int Row;
    int Col;
};

// Across the edge: at right angles to the trace step of the same code.
std::optional<TStep> SuppressionStep(std::int32_t code) {
    switch (code) {
    case 0:
        return TStep{+1, 0};
    case 45:
        // The trace step of code 45 is (+1, +1); this one is at right angles to it, as 1 * 1 + 1 *
        // -1 = 0.
        return TStep{+1, -1};
    case 90:
        return TStep{0, +1};
    case 135:
        return TStep{+1, +1};
    default:
        return std::nullopt;
    }
}

} // namespace

void SuppressParallelEdges(const std::int32_t* const* DirectionPlane,
                           const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                           int Height, int Width) {
    for (int i = 1; i < Height - 1; ++i) {
        for (int j = 1; j < Width - 1; ++j) {
            // Read only on arrival, since an earlier run works on this same plane.
            if (EdgePlane[i][j] != 255)
                continue;
            const std::int32_t code = DirectionPlane[i][j];
            if (const auto step = SuppressionStep(code))
                TEdgeWalker::SuppressRun(step->Row, step->Col, i, j, code, Height, Width,
                                         DirectionPlane, MagnitudePlane, EdgePlane);
        }
    }
}

} // namespace Reference
