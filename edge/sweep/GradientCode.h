// The direction code and magnitude of one gradient without the arc tangent and
// the double-precision square root, giving exactly what they give for every
// Gx and Gy from -1020 to 1020.
#pragma once

#include "Definition.h"

#include <cmath>
#include <cstdint>

namespace Edge {

// The angle atan2(Gx, Gy) / AnglePi * 180, rounded to single precision, falls
// into a sector that depends only on |Gx| / |Gy| and the sign of Gy; AnglePi,
// a little below pi, makes the sectors below the Gx axis slightly wider than
// those above it. Each limit below is the simplest fraction lying strictly
// between the largest ratio of the possible gradients on one side and the
// smallest on the other (neighbours in the Farey sequence), so comparing
// products of whole numbers puts every gradient in the sector the formula does.
struct TSectorLimits {
    // Code index 0 when Zero * |Gx| < Over * |Gy| + Bias; index 2 when
    // Steep * |Gx| > Flat * |Gy|; a diagonal index otherwise.
    std::int32_t Zero, Over, Bias, Steep, Flat;
};
// Gy >= 0: 0 below 647/1562, 2 above 1393/577. Bias 1 puts the flat pixel
// (0, 0) into index 0.
inline constexpr TSectorLimits UpperSector{1562, 647, 1, 577, 1393};
// Gy < 0: 0 below 437/1055, 2 above 1562/647.
inline constexpr TSectorLimits LowerSector{1055, 437, 0, 647, 1562};

// The index in DirectionCodes of the code of gradient (gx, gy).
constexpr int GradientCodeIndex(std::int32_t gx, std::int32_t gy) {
    const TSectorLimits& limits = gy >= 0 ? UpperSector : LowerSector;
    const std::int32_t ax = gx < 0 ? -gx : gx;
    const std::int32_t ay = gy < 0 ? -gy : gy;
    if (limits.Zero * ax < limits.Over * ay + limits.Bias)
        return 0;
    if (limits.Steep * ax > limits.Flat * ay)
        return 2;
    // Upper right or lower left is index 1; the signs agree there.
    return (gx ^ gy) >= 0 ? 1 : 3;
}

// Gx^2 + Gy^2 is below 2^24, so it converts to single precision exactly, and
// the correctly rounded single-precision root equals the double-precision root
// rounded to single precision (53 >= 2 * 24 + 2 rules out double rounding).
inline float GradientMagnitude(std::int32_t squareSum) {
    return std::sqrt(static_cast<float>(squareSum));
}

// The largest Gx^2 + Gy^2: each of Gx and Gy is at most 4 * 255 in size.
inline constexpr std::int32_t MaxSquareSum = 2 * (4 * 255) * (4 * 255);

// A magnitude exceeds a whole number t >= 0 exactly when Gx^2 + Gy^2 exceeds
// ThresholdSquare(t). For t up to 2896 that is t^2: a square sum of t^2 or
// less has a root of at most t, which rounds to at most t; one of t^2 + 1 or
// more has a root above t by more than 1 / (2t + 1), more than half a
// single-precision step at t (t * 2^-24), so it does not round down to t. A t
// of 1443 or more exceeds every magnitude (the root of MaxSquareSum is below
// 1443), as 2048^2 exceeds every square sum, so larger ones are taken as 2048,
// whose square still fits 32 bits.
constexpr std::int32_t ThresholdSquare(int t) {
    const std::int32_t clamped = t < 2048 ? t : 2048;
    return clamped * clamped;
}
static_assert(ThresholdSquare(1443) > MaxSquareSum && ThresholdSquare(1 << 30) > MaxSquareSum);

inline constexpr std::int32_t LowerThresholdSquare = ThresholdSquare(LowerThreshold);
inline constexpr std::int32_t UpperThresholdSquare = ThresholdSquare(UpperThreshold);

} // namespace Edge
