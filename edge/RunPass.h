// The detection pass over a picture: its stages in the order they run.
#pragma once

#include "Definition.h"
#include "Graphics.h"
#include "PassThreads.h"
#include "PixelRows.h"
#include "PlaneMemory.h"

#include <cstddef>

namespace Edge {

// Told when each part of RunPass is done, for timing them.
class TPassObserver {
public:
    virtual ~TPassObserver() = default;
    virtual void StageDone(const char* part) = 0;
};

// Bytes of memory one pass takes from a TPlaneArena for a picture of this size:
// into edge rows of its own, or over a TBitmap that takes its own edge map and
// holds the keys itself (the RunPass below).
std::size_t PassArenaBytes(int height, int width, const TThreading& threading = {});
std::size_t PassArenaBytesInPlace(int height, int width, const TThreading& threading = {});

// Runs the five stages with these thresholds over the picture in source,
// height rows of width pixels, and writes the edge map to edges: what the
// plain stages run one after the other leave (edge/reference). The planes the
// plain stages describe are not kept: the pass holds only what a later stage
// reads, in the narrowest exact form. Every source row is read before any edge
// row is written, except in a picture without an inside row or column, whose
// pixels are each read just before their own edge is written. Its memory
// comes from memory in two blocks, the magnitude keys and then the rest;
// throws EOutOfMemory, having released whatever it had, when one cannot be had.
void RunPass(const TSourceRows& source, const TEdgeRows& edges, int height, int width,
             TPlaneMemory& memory, const TThresholds& thresholds = {},
             TPassObserver* observer = nullptr, const TThreading& threading = {});

// The same over picture, a pf24bit picture, which takes the edge map in place
// of its pixels. Its rows, once read, hold the magnitude keys as well, so the
// pass asks memory for one block only, the rest.
void RunPass(TBitmap& picture, TPlaneMemory& memory, const TThresholds& thresholds = {},
             TPassObserver* observer = nullptr, const TThreading& threading = {});

} // namespace Edge
