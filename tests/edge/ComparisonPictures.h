// Pictures on which the pass is held to its plain form: random ones, a
// photograph-like one, and the shapes that make tracing and suppression walk
// far (stripes, ramps, diagonals, a checkerboard, a white frame, one long band
// of same-direction edges).
#pragma once

#include "Graphics.h"

#include <string>
#include <vector>

// Names of the kinds of picture every comparison runs on. Besides them,
// MakeComparisonPicture makes "sawtooth-v", "sawtooth-d45" and
// "sawtooth-d135", whose runs of codes 0, 45 and 135 go unbroken through the
// whole picture, their magnitudes changing along them, for the tests of runs
// longer than the run buffer (the stripes and ramps break theirs every few
// pixels).
const std::vector<std::string>& ComparisonPictureKinds();

TBitmap MakeComparisonPicture(const std::string& kind, int width, int height, unsigned seed);
