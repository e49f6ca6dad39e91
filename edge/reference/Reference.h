// The plain reference pass: the stages as plain loops, one pixel at a time, the
// way they are defined. The pass itself uses faster forms; the tests and the
// benchmark hold those against these.
#pragma once

#include "Definition.h"
#include "Graphics.h"
#include "Planes.h"

#include <cstdint>

namespace Edge::Reference {

// Stage 1: the luminance of every pixel of WorkBitmap, a pf24bit picture, into
// GrayPlane and EdgePlane, both WorkBitmap's size.
void ComputeLuminance(const TBitmap& WorkBitmap, std::int32_t* const* GrayPlane,
                      std::int32_t* const* EdgePlane);

// Stage 2: the smoothed GrayPlane into EdgePlane at rows 2 to Height - 3 and
// columns 2 to Width - 3; every other cell of EdgePlane is left alone.
void SmoothLuminance(const std::int32_t* const* GrayPlane, std::int32_t* const* EdgePlane,
                     int Height, int Width);

// Stage 3: MagnitudePlane and DirectionPlane at rows 1 to Height - 2 and
// columns 1 to Width - 2, from EdgePlane; the outermost ring is left alone.
void ComputeGradients(const std::int32_t* const* EdgePlane, float* const* MagnitudePlane,
                      std::int32_t* const* DirectionPlane, int Height, int Width);

// Magnitude 0 and code 0 on the outermost ring, which the walks may reach.
void ClearGradientBorder(float* const* MagnitudePlane, std::int32_t* const* DirectionPlane,
                         int Height, int Width);

// Stage 4: TraceEdge at every strong pixel (magnitude above thresholds.Upper)
// of rows and columns 1 to size - 2, through pixels above thresholds.Lower;
// then the clean-up, which leaves EdgePlane holding only 0 and 255.
void TraceStrongPixels(const std::int32_t* const* DirectionPlane,
                       const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                       int Height, int Width, const TThresholds& thresholds);
void CleanUpEdges(std::int32_t* const* EdgePlane, int Height, int Width);

// Stage 5: SuppressRun at every pixel of rows and columns 1 to size - 2 still
// holding 255 when the scan, row by row and left to right, reaches it.
void SuppressParallelEdges(const std::int32_t* const* DirectionPlane,
                           const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                           int Height, int Width);

// The low eight bits of every EdgePlane cell into all three bytes of the
// matching pixel of WorkBitmap, a pf24bit picture of EdgePlane's size.
void WriteBackEdges(const std::int32_t* const* EdgePlane, TBitmap& WorkBitmap);

// Every stage in order, from the luminance to the write-back, over planes of
// WorkBitmap's size.
void RunPass(TBitmap& WorkBitmap, const TPassPlanes& planes, const TThresholds& thresholds = {});

// The whole pass, planes from the system heap.
TBitmap DetectEdges(const TBitmap& source, const TThresholds& thresholds = {});

} // namespace Edge::Reference
