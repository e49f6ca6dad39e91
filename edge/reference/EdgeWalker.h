// The two walks of the pass that the form class carries as members: tracing
// along an edge and suppressing parallel runs across it.
#pragma once

#include <cstdint>

class TEdgeWalker {
public:
    // Walks from (StartRow, StartCol) by (RowStep, ColStep) and marks 255 in
    // EdgePlane at every following pixel with direction Code and a magnitude
    // above LowerThreshold; the start pixel itself is not marked.
    static void TraceEdge(int RowStep, int ColStep, int StartRow, int StartCol, int Code,
                          int LowerThreshold, int Height, int Width,
                          const std::int32_t* const* DirectionPlane,
                          const float* const* MagnitudePlane, std::int32_t* const* EdgePlane);

    // Gathers the marked pixels of direction Code beside (StartRow, StartCol)
    // on both sides along (RowStep, ColStep) and clears all of them but the one
    // with the largest magnitude.
    static void SuppressRun(int RowStep, int ColStep, int StartRow, int StartCol, int Code,
                            int Height, int Width, const std::int32_t* const* DirectionPlane,
                            const float* const* MagnitudePlane, std::int32_t* const* EdgePlane);
};
