// Pictures on which the pass is held to its plain form: random ones, a
// photograph-like one, and the shapes that make tracing and suppression walk
// far (stripes, ramps, diagonals, a checkerboard, a white frame, one long band
// of same-direction edges).
#pragma once

#include "Graphics.h"

#include <string>
#include <vector>

// Names of every kind of picture MakeComparisonPicture makes.
const std::vector<std::string>& ComparisonPictureKinds();

TBitmap MakeComparisonPicture(const std::string& kind, int width, int height, unsigned seed);
