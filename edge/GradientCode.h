// The direction code and magnitude of one gradient without the arc tangent and
// the double-precision square root, giving exactly what they give for every
// Gx and Gy from -1020 to 1020.
#pragma once

#include <cmath>
#include <cstdint>

// The angle atan2(Gx, Gy) / 3.14159 * 180, rounded to single precision, falls
// into a sector that depends only on |Gx| / |Gy| and the sign of Gy; the
// divisor 3.14159 makes the sectors below the Gx axis slightly wider than those
// above it. Each limit below is the simplest fraction lying strictly between
// the largest ratio of the possible gradients on one side and the smallest on
// the other (neighbours in the Farey sequence), so comparing products of whole
// numbers puts every gradient in the sector the formula does.
struct TSectorLimits {
    // Code 0 when Zero * |Gx| < Over * |Gy| + Bias; code 90 when
    // Steep * |Gx| > Flat * |Gy|; a diagonal code otherwise.
    std::int32_t Zero, Over, Bias, Steep, Flat;
};
// Gy >= 0: 0 below 647/1562, 90 above 1393/577. Bias 1 puts the flat pixel
// (0, 0) into code 0.
inline constexpr TSectorLimits UpperSector{1562, 647, 1, 577, 1393};
// Gy < 0: 0 below 437/1055, 90 above 1562/647.
inline constexpr TSectorLimits LowerSector{1055, 437, 0, 647, 1562};

// Index of the direction code (0, 45, 90, 135 -> 0, 1, 2, 3) of gradient
// (Gx, Gy); a flat pixel gets index 0.
constexpr int GradientCodeIndex(std::int32_t Gx, std::int32_t Gy) {
    const TSectorLimits& limits = Gy >= 0 ? UpperSector : LowerSector;
    const std::int32_t ax = Gx < 0 ? -Gx : Gx;
    const std::int32_t ay = Gy < 0 ? -Gy : Gy;
    if (limits.Zero * ax < limits.Over * ay + limits.Bias)
        return 0;
    if (limits.Steep * ax > limits.Flat * ay)
        return 2;
    // Upper right or lower left is 45; the signs agree there.
    return (Gx ^ Gy) >= 0 ? 1 : 3;
}

// Gx^2 + Gy^2 is below 2^24, so it converts to single precision exactly, and
// the correctly rounded single-precision root equals the double-precision root
// rounded to single precision (53 >= 2 * 24 + 2 rules out double rounding).
inline float GradientMagnitude(std::int32_t squareSum) {
    return std::sqrt(static_cast<float>(squareSum));
}
