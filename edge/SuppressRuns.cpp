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
        std::uint64_t* const rows[4] = {edges.Row(0, y), edges.Row(1, y), edges.Row(2, y),
                                        edges.Row(3, y)};
        for (int x = 0; x < Width; ++x) {
            // Without branches: which pixels hold 255 follows no pattern.
            const int index = CodeIndex(DirectionPlane[y][x]);
            const bool marked = (EdgePlane[y][x] == 255) & (index >= 0);
            rows[index & 3][x / 64] |= static_cast<std::uint64_t>(marked) << (x % 64);
        }
    }
    // Any pixel may hold 255 with any magnitude here.
    SuppressMarkedRuns(MagnitudePlane, EdgePlane, Height, Width, edges, std::max(Height, Width));
}
