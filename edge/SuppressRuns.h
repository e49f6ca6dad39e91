// Stage 6 of the pass: thinning runs of parallel edge pixels.
#pragma once

#include <cstdint>

// Clears what calling SuppressRun, with the suppression step of its direction
// code, at every pixel of rows 1 to Height - 2 and columns 1 to Width - 2 that
// still holds 255 when the scan reaches it clears. Visits go row by row, left
// to right, and each sees the clearings of the ones before; the pixels are
// found through bit rows (RunSuppression.h).
void SuppressParallelEdges(const std::int32_t* const* DirectionPlane,
                           const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                           int Height, int Width);
