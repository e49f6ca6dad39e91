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
