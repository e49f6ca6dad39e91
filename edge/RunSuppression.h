// The suppression scan, finding the pixels that hold 255 through their bits.
#pragma once

#include "EdgeBits.h"

#include <cstdint>

// Does what SuppressParallelEdges does, in effect, for an EdgePlane whose
// pixels holding 255 with a direction code of index k are exactly the set bits
// of edges' plane k. Every pixel it clears to 0 in EdgePlane it also clears in
// edges. With EdgePlane null it clears the bits only, for a caller that writes
// EdgePlane from them afterwards.
//
// A caller that knows every set bit at least positiveMargin rows and columns
// from each side to have a magnitude above 0 says so, and the magnitudes of
// such pixels are then not read where only that matters; a margin of half the
// longer side or more claims nothing.
//
// Visits of one code read and clear only that code's pixels, so the four codes
// are independent and only the order among one code's visits matters; this
// keeps it, along each walk line (CrossRowWalks.h, RunSuppressor.h).
void SuppressMarkedRuns(const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                        int Height, int Width, const TEdgeBits& edges, int positiveMargin);
