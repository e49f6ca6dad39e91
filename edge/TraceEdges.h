// Stages 4 and 5 of the pass: hysteresis tracing from strong pixels, then the
// clean-up that leaves EdgePlane holding only 0 and 255.
#pragma once

#include <cstdint>

// Marks what calling TraceEdge, with the trace step of its direction code, at
// every pixel of rows 1 to Height - 2 and columns 1 to Width - 2 whose
// magnitude is above UpperThreshold marks, in one pass over the rows
// (TraceFront.h) rather than one walk per strong pixel.
void TraceStrongPixels(const std::int32_t* const* DirectionPlane,
                       const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                       int Height, int Width);

// Stores 0 in every cell of EdgePlane that holds neither 0 nor 255.
void CleanUpEdges(std::int32_t* const* EdgePlane, int Height, int Width);
