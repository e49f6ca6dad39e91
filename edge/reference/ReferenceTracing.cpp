/*
 * Starts a walk along the edge at each pixel above the upper threshold that has a known direction
 * code, then clears what is not marked 255.
 */
#include "EdgeWalker.h"
#include "ReferenceStages.h"
#include "Thresholds.h"

#include <optional>

namespace Reference {
namespace {

struct TStep {
    int Row;
    int Col;
};

// Along the edge, never upwards.
std::optional<TStep> TraceStep(std::int32_t code) {
    switch (code) {
    case 0:
        return TStep{0, +1};
    case 45:
        return TStep{+1, +1};
    case 90:
        return TStep{+1, 0};
    case 135:
        return TStep{+1, -1};
    default:
        return std::nullopt;
    }
}

} // namespace

void TraceStrongPixels(const std::int32_t* const* DirectionPlane,
                       const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                       int Height, int Width) {
    const auto upper = static_cast<float>(UpperThreshold);
    for (int i = 1; i < Height - 1; ++i) {
        for (int j = 1; j < Width - 1; ++j) {
            // The negated comparison skips a NaN magnitude too, and one exactly equal to the
            // threshold.
            if (!(MagnitudePlane[i][j] > upper))
                continue;
            const std::int32_t code = DirectionPlane[i][j];
            if (const auto step = TraceStep(code))
                TEdgeWalker::TraceEdge(step->Row, step->Col, i, j, code, LowerThreshold, Height,
                                       Width, DirectionPlane, MagnitudePlane, EdgePlane);
        }
    }
}

// Covers the border as well, which the strong-pixel scan leaves out. Grey values such as 1 or 254
// become 0, while a 255 stays whichever stage wrote it.
void CleanUpEdges(std::int32_t* const* EdgePlane, int Height, int Width) {
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (EdgePlane[y][x] != 0 && EdgePlane[y][x] != 255)
                EdgePlane[y][x] = 0;
}

} // namespace Reference
