/*
 * Scans the picture top to bottom: in each inside row the suppressor takes the code lying along
 * the row, then three walkers take indices 0, 1 and 3, to be finished after the last row.
 */
#include "RunSuppression.h"

#include "CrossRowWalks.h"
#include "RunSuppressor.h"

#include <cstdint>

using EdgeSuppression::TCrossRowWalks;
using EdgeSuppression::TRunSuppressor;

void SuppressMarkedRuns(const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                        int Height, int Width, const TEdgeBits& edges, int positiveMargin) {
    TRunSuppressor suppressor(MagnitudePlane, EdgePlane, Height, Width, edges, positiveMargin);
    TCrossRowWalks walks[3] = {
        {MagnitudePlane, EdgePlane, Height, Width, edges, suppressor, 0, positiveMargin},
        {MagnitudePlane, EdgePlane, Height, Width, edges, suppressor, 1, positiveMargin},
        {MagnitudePlane, EdgePlane, Height, Width, edges, suppressor, 3, positiveMargin}};
    // Below three rows there is no inside row, and only Finish is called.
    for (int i = 1; i < Height - 1; ++i) {
        suppressor.VisitRowAlong(i);
        for (TCrossRowWalks& code : walks)
            code.VisitRow(i);
    }
    for (TCrossRowWalks& code : walks)
        code.Finish();
}
