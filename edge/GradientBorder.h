// The outermost ring of MagnitudePlane and DirectionPlane, which the gradient
// stage does not compute but the walks may reach.
#pragma once

#include <cstdint>

// Stores magnitude 0 and code 0 in row 0, row Height - 1, column 0 and column
// Width - 1.
void ClearGradientBorder(float* const* MagnitudePlane, std::int32_t* const* DirectionPlane,
                         int Height, int Width);
