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
// Visits of one code read and clear only that code's pixels, so the four codes
// are independent and only the order among one code's visits matters; this
// keeps it (row by row, left to right). A pixel with no pixel of its code next
// to it across the edge gathers an empty run and changes nothing: such pixels
// are passed over a word at a time, and a pixel can only lose neighbours as the
// scan goes on, never gain them.
void SuppressMarkedRuns(const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                        int Height, int Width, const TEdgeBits& edges);
