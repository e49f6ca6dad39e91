// The stages of the detection pass as plain loops, one pixel at a time, the way
// they are defined. The pass itself uses faster forms; tests and the benchmark
// hold those against these.
#pragma once

#include "Graphics.h"

#include <cstdint>

namespace Reference {

void ComputeLuminance(const TBitmap& WorkBitmap, std::int32_t* const* GrayPlane,
                      std::int32_t* const* EdgePlane);
void SmoothLuminance(const std::int32_t* const* GrayPlane, std::int32_t* const* EdgePlane,
                     int Height, int Width);
void ComputeGradients(const std::int32_t* const* EdgePlane, float* const* MagnitudePlane,
                      std::int32_t* const* DirectionPlane, int Height, int Width);
// Calls TraceEdge at every strong pixel of the scanned rows and columns.
void TraceStrongPixels(const std::int32_t* const* DirectionPlane,
                       const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                       int Height, int Width);
void CleanUpEdges(std::int32_t* const* EdgePlane, int Height, int Width);
// Calls SuppressRun at every pixel still holding 255 when the scan reaches it.
void SuppressParallelEdges(const std::int32_t* const* DirectionPlane,
                           const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                           int Height, int Width);
void WriteBackEdges(const std::int32_t* const* EdgePlane, TBitmap& WorkBitmap);

// Every stage in order, from the luminance step to the write-back, over planes
// of WorkBitmap's size.
void RunPassStages(TBitmap& WorkBitmap, std::int32_t* const* GrayPlane,
                   std::int32_t* const* EdgePlane, std::int32_t* const* DirectionPlane,
                   float* const* MagnitudePlane);

// The whole pass, planes from the system heap.
TBitmap DetectEdges(const TBitmap& source);

} // namespace Reference
