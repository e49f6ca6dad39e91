// What a sweep of stages 1 to 4 works on. The pass has two sweeps, one that
// takes the picture a row at a time (RowSweep.h) and one for rows of a few
// pixels that takes a batch of rows as one long row (ShortRowSweep.h); each
// is given these and room of its own, StorageBytes(height, width) bytes
// aligned for 64-bit words that outlive it, and Run writes every key and
// every edge bit of the picture.
#pragma once

#include "EdgeBits.h"
#include "KeyRows.h"
#include "PixelRows.h"

namespace Edge {

struct TSweepPlanes {
    TSourceRows Source;
    int Height;
    int Width;
    TKeyRows Keys;   // receives the keys of the magnitudes
    TEdgeBits Edges; // receives the marks of tracing and the frame's white pixels
};

} // namespace Edge
