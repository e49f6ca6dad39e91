#include "RunSuppression.h"

#include "CrossRowWalks.h"
#include "RunSuppressor.h"

#include <bit>
#include <cstdint>

using EdgeSuppression::TCrossRowWalks;
using EdgeSuppression::TRunSuppressor;

namespace {

// Word w of a bit row moved one column right (bit x takes bit x - 1) or left
// (bit x takes bit x + 1), with the bit crossing from the next word.
std::uint64_t FromLeft(const std::uint64_t* row, int w) noexcept {
    return (row[w] << 1) | (w > 0 ? row[w - 1] >> 63 : 0);
}
std::uint64_t FromRight(const std::uint64_t* row, int w, int words) noexcept {
    return (row[w] >> 1) | (w + 1 < words ? row[w + 1] << 63 : 0);
}

// The pixels of word w of a row of code 90 that have a pixel of their code
// next to them, left or right.
std::uint64_t WithNeighbours(const std::uint64_t* row, int w, int words) noexcept {
    return row[w] & (FromRight(row, w, words) | FromLeft(row, w));
}

// Walks along a row read magnitudes of that row only. The scan asks for those
// near the candidates a few words ahead, so that their loads overlap the work
// on this word.
constexpr int PrefetchWords = 2;

void PrefetchMagnitudes(const float* magnitudes, std::uint64_t candidates) noexcept {
    for (int line = 0; line < 64; line += 16) {
        if ((candidates >> line) & 0xFFFF)
            __builtin_prefetch(magnitudes + line);
    }
}

// The visits of code 90 in row i, left to right: its walks stay in the row.
void VisitAlongRow(TRunSuppressor& suppressor, const float* magnitudes, const TEdgeBits& edges,
                   int i, int Width) {
    const int words = edges.WordsPerRow;
    const std::uint64_t* bits = edges.Row(2, i);
    for (int w = 0; w < words; ++w) {
        if (w + PrefetchWords < words) {
            if (const std::uint64_t ahead = WithNeighbours(bits, w + PrefetchWords, words);
                ahead != 0)
                PrefetchMagnitudes(magnitudes + 64 * (w + PrefetchWords), ahead);
        }
        if (bits[w] == 0)
            continue;
        // Columns 1 to Width - 2 are visited.
        std::uint64_t visited = ~std::uint64_t{0};
        if (w == 0)
            visited &= ~std::uint64_t{1};
        const int last = Width - 2 - 64 * w; // bit of column Width - 2 in this word
        if (last < 63)
            visited &= last < 0 ? 0 : (std::uint64_t{2} << last) - 1;
        for (std::uint64_t candidates = WithNeighbours(bits, w, words) & visited; candidates != 0;
             candidates &= candidates - 1) {
            const int bit = std::countr_zero(candidates);
            // An earlier visit along this row may have cleared it.
            if ((bits[w] >> bit) & 1)
                suppressor.SuppressAt(i, 64 * w + bit, 2);
        }
    }
}

} // namespace

void SuppressMarkedRuns(const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                        int Height, int Width, const TEdgeBits& edges) {
    TRunSuppressor suppressor(MagnitudePlane, EdgePlane, Height, Width, edges);
    TCrossRowWalks walks[3] = {{MagnitudePlane, EdgePlane, Height, Width, edges, suppressor, 0},
                               {MagnitudePlane, EdgePlane, Height, Width, edges, suppressor, 1},
                               {MagnitudePlane, EdgePlane, Height, Width, edges, suppressor, 3}};
    for (int i = 1; i < Height - 1; ++i) {
        VisitAlongRow(suppressor, MagnitudePlane[i], edges, i, Width);
        for (TCrossRowWalks& code : walks)
            code.VisitRow(i);
    }
    for (TCrossRowWalks& code : walks)
        code.Finish();
}
