#include "SuppressRuns.h"

#include "EdgeBits.h"
#include "RunSuppression.h"
#include "TraceFlags.h"

#include <algorithm>
#include <vector>

void SuppressParallelEdges(const std::int32_t* const* DirectionPlane,
                           const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                           int Height, int Width) {
    std::vector<std::uint64_t> words(TEdgeBits::TotalWords(Height, Width));
    const TEdgeBits edges{words.data(), Height, TEdgeBits::RowWords(Width)};
    // A 255 with a code that is none of the four is never visited and ends
    // every walk, like a 0; it needs no bit.
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const int index = CodeIndex(DirectionPlane[y][x]);
            if (EdgePlane[y][x] == 255 && index >= 0)
                edges.Set(index, y, x);
        }
    }
    // Any pixel may hold 255 with any magnitude here.
    SuppressMarkedRuns(MagnitudePlane, EdgePlane, Height, Width, edges, std::max(Height, Width));
}
