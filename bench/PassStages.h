// The detection pass taken apart, one clock reading per part, to show where
// the time of the whole pass goes.
#pragma once

#include "Graphics.h"

#include <string>
#include <vector>

struct TStageTime {
    std::string Stage;
    double Seconds = 0;
};

// Runs the pass over a copy of source the way DetectEdges does and returns the
// time of each part: the picture's copy, the planes' memory, the sweep
// (luminance, smoothing, gradients, tracing and clean-up, row by row),
// suppression, write-back and release.
std::vector<TStageTime> TimePassStages(const TBitmap& source);

// The parts of the pass as the library's callers run it on threads threads
// (the picture read where it lies, a new edge map of a byte a pixel), in wall
// time: the memory, the sweep, suppression, write-back and release.
std::vector<TStageTime> TimePassPartsOnThreads(const TBitmap& source, int threads);

// The named stages of the pass in their fast forms, each run on its own over
// whole planes in the pass's order, after the picture's copy: the planes'
// memory, then luminance, smoothing, gradients, tracing, clean-up,
// suppression and write-back. Together they take longer than the pass, which
// does the first five a few rows apart while the rows are in the cache.
std::vector<TStageTime> TimeNamedStages(const TBitmap& source);
