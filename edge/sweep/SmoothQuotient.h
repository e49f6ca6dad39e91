// Division of a smoothing sum by GaussianDivisor without a division
// instruction.
#pragma once

#include "Definition.h"

#include <cstdint>

namespace Edge {

// The largest sum the mask gives over luminance 0 to 255.
inline constexpr std::int32_t LargestSmoothSum = [] {
    std::int32_t weights = 0;
    for (const auto& row : GaussianMask)
        for (const std::int32_t weight : row)
            weights += weight;
    return 255 * weights;
}();

// SmoothMultiplier is 2^SmoothShift / GaussianDivisor rounded up. Its rounding
// error, SmoothMultiplier * GaussianDivisor - 2^SmoothShift, times any sum up
// to LargestSmoothSum stays below 2^SmoothShift, so the product shifted right
// by SmoothShift is the truncated quotient; and the product fits a signed
// 32-bit integer.
inline constexpr int SmoothShift = 23;
inline constexpr std::int32_t SmoothMultiplier =
    ((std::int32_t{1} << SmoothShift) + GaussianDivisor - 1) / GaussianDivisor;
static_assert(std::int64_t{SmoothMultiplier * GaussianDivisor - (std::int32_t{1} << SmoothShift)} *
                  LargestSmoothSum <
              (std::int64_t{1} << SmoothShift));
static_assert(std::int64_t{LargestSmoothSum} * SmoothMultiplier <= INT32_MAX);

// sum / GaussianDivisor for 0 <= sum <= LargestSmoothSum.
constexpr std::int32_t SmoothQuotient(std::int32_t sum) {
    return (sum * SmoothMultiplier) >> SmoothShift;
}

} // namespace Edge
