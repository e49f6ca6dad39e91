// The edge detection pass as the program calls it: a picture in, its
// black-and-white edge map out.
#pragma once

#include "Definition.h"
#include "Graphics.h"
#include "PixelRows.h"
#include "PlaneMemory.h"
#include "RunPass.h"

// Runs the whole pass over source and returns the edge map: a pf24bit picture
// of source's size whose pixels are black (0, 0, 0) or white (255, 255, 255).
// The caller's picture is left unchanged; one handed over with std::move lends
// its pixels to the result and saves a copy. An empty source gives an empty
// result. Throws EOutOfMemory when the pass's memory cannot be had; everything
// allocated so far is released first.
TBitmap DetectEdges(TBitmap source);

// The same, with the pass's memory taken from memory (RunPass.h).
TBitmap DetectEdges(TBitmap source, Edge::TPlaneMemory& memory);

// The same with other thresholds than the defined ones (0 <= Lower <= Upper),
// on threading.Threads threads (RunPass.h).
TBitmap DetectEdges(TBitmap source, const Edge::TThresholds& thresholds,
                    const Edge::TThreading& threading = {});

// The pass over a picture of height x width pixels read from source, its edge
// map written to edges (whose rows may be source's), its memory taken from
// one block of memory. Throws EOutOfMemory as above.
void DetectEdges(const Edge::TSourceRows& source, const Edge::TEdgeRows& edges, int height,
                 int width, const Edge::TThresholds& thresholds = {},
                 const Edge::TThreading& threading = {});
