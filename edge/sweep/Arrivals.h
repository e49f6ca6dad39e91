// What arrives into a band of rows from the bands above it, which a band
// traced on its own could not know (TraceFront.h): found once every band is
// traced, and marked in the edge bits.
#pragma once

#include "EdgeBits.h"
#include "PassThreads.h"
#include "RowSweep.h"

#include <cstdint>
#include <span>

namespace Edge {

// A band as tracing left it: rows First to End - 1, the front of its last
// row (codes of index 1 to 3, a row of words each) and its shadow, or null
// for a band that nothing arrives into.
struct TBandTrace {
    int First;
    int End;
    const std::uint64_t* Front;
    const TShadow* Shadow;
};

// Marks in edges what arrives into each band of bands, which follow one
// another down a picture width pixels wide. What arrives at the first band's
// first row is arriving (three rows of words, codes of index 1 to 3), or
// nothing when it is null; what arrives below the last band goes to below,
// when it is not null, the same way.
void MarkArrivals(const TEdgeBits& edges, int width, std::span<const TBandTrace> bands,
                  const std::uint64_t* arriving, std::uint64_t* below, TPassThreads& threads);

} // namespace Edge
