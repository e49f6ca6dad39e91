// Stage 3 of the pass: gradient magnitude and direction code.
#pragma once

#include <array>
#include <cstdint>

// Indexed [row offset + 1][column offset + 1]. Gx is right minus left, Gy is
// upper minus lower.
inline constexpr std::array<std::array<std::int32_t, 3>, 3> GxMask{{
    {-1, 0, 1},
    {-2, 0, 2},
    {-1, 0, 1},
}};
inline constexpr std::array<std::array<std::int32_t, 3>, 3> GyMask{{
    {1, 2, 1},
    {0, 0, 0},
    {-1, -2, -1},
}};

// Fills MagnitudePlane and DirectionPlane at rows 1 to Height - 2 and columns 1
// to Width - 2 from EdgePlane; the outermost ring is left alone. A flat pixel
// (Gx = Gy = 0) gets magnitude 0 and code 0. EdgePlane holds 0 to 255, so Gx
// and Gy lie within -1020 to 1020, the range over which the code is worked out
// without the arc tangent (GradientCode.h).
void ComputeGradients(const std::int32_t* const* EdgePlane, float* const* MagnitudePlane,
                      std::int32_t* const* DirectionPlane, int Height, int Width);
