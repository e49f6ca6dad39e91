// Stage 2 of the pass: 5 x 5 integer smoothing of the luminance.
#pragma once

#include <array>
#include <cstdint>

// Indexed [row offset + 2][column offset + 2]. The 2 at (0, +2) and the divisor
// 159 rather than the weight sum 156 are how this detector is defined.
inline constexpr std::array<std::array<std::int32_t, 5>, 5> GaussianMask{{
    {2, 4, 5, 4, 2},
    {4, 9, 12, 9, 4},
    {5, 12, 15, 12, 2},
    {4, 9, 12, 9, 4},
    {2, 4, 5, 4, 2},
}};
inline constexpr std::int32_t GaussianDivisor = 159;

// Writes the smoothed GrayPlane into EdgePlane at rows 2 to Height - 3 and
// columns 2 to Width - 3; every other cell of EdgePlane is left alone.
// GrayPlane holds luminance, 0 to 255: the division by 159 is done by a
// multiplication that is exact for the sums such values give.
void SmoothLuminance(const std::int32_t* const* GrayPlane, std::int32_t* const* EdgePlane,
                     int Height, int Width);
