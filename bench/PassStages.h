// The detection pass taken apart, one clock reading per stage, to show where
// the time of the whole pass goes.
#pragma once

#include "Graphics.h"

#include <string>
#include <vector>

struct TStageTime {
    std::string Stage;
    double Seconds = 0;
};

// Runs the stages of the pass over a copy of source, in the pass's order, and
// returns each one's time. The edge map goes to edges.
std::vector<TStageTime> TimePassStages(const TBitmap& source, TBitmap& edges);
