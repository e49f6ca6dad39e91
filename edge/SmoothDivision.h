// Division of a smoothing sum by 159 without a division instruction.
#pragma once

#include <cstdint>

// The largest sum the mask gives: 255 times its weights, which add up to 156.
inline constexpr std::int32_t LargestSmoothSum = 255 * 156;

// 52759 = ceil(2^23 / 159). The rounding error 52759 * 159 - 2^23 = 73 times
// any sum up to LargestSmoothSum stays below 2^23, so the product shifted right
// by 23 is the truncated quotient, and it fits a signed 32-bit integer.
inline constexpr std::int32_t SmoothMultiplier = 52759;
inline constexpr int SmoothShift = 23;

// sum / 159 for 0 <= sum <= LargestSmoothSum.
constexpr std::int32_t SmoothQuotient(std::int32_t sum) {
    return (sum * SmoothMultiplier) >> SmoothShift;
}
