// The fast stages one at a time over whole planes, with the plain reference
// stages' names and contracts (Reference.h): for the tests, which hold each to
// its plain form, and for the benchmark, which times each on its own. The pass
// runs the same row loops and the same tracing and thinning, but the first four
// stages a few rows apart (RunPass.cpp).
#pragma once

#include "Definition.h"
#include "Graphics.h"

#include <cstdint>
#include <vector>

namespace Edge::Standalone {

void ComputeLuminance(const TBitmap& WorkBitmap, std::int32_t* const* GrayPlane,
                      std::int32_t* const* EdgePlane);
void SmoothLuminance(const std::int32_t* const* GrayPlane, std::int32_t* const* EdgePlane,
                     int Height, int Width);
void ComputeGradients(const std::int32_t* const* EdgePlane, float* const* MagnitudePlane,
                      std::int32_t* const* DirectionPlane, int Height, int Width);
// Through the trace front (TraceFront.h) rather than one walk per strong
// pixel.
void TraceStrongPixels(const std::int32_t* const* DirectionPlane,
                       const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                       int Height, int Width, const TThresholds& thresholds);
void CleanUpEdges(std::int32_t* const* EdgePlane, int Height, int Width);
// The keys of MagnitudePlane's cells (MagnitudeKey.h), row after row, Width
// a row: what thinning reads of the magnitudes.
std::vector<std::uint16_t> MagnitudeKeys(const float* const* MagnitudePlane, int Height, int Width);
// Through edge bits and keys made from the planes (ThinRuns.h).
void SuppressParallelEdges(const std::int32_t* const* DirectionPlane,
                           const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                           int Height, int Width);
void WriteBackEdges(const std::int32_t* const* EdgePlane, TBitmap& WorkBitmap);

} // namespace Edge::Standalone
