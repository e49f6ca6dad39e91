// Magnitude and direction code of given gradients, the way the gradient rows
// compute them; exposed so that tests can check it for every possible
// gradient on every instruction set.
#pragma once

#include "Thresholds.h"

#include <cstdint>

// A magnitude exceeds a whole number t exactly when Gx^2 + Gy^2 exceeds t^2.
inline constexpr std::int32_t LowerThresholdSquare = LowerThreshold * LowerThreshold;
inline constexpr std::int32_t UpperThresholdSquare = UpperThreshold * UpperThreshold;

namespace EdgeRows {

void Polar(const std::int32_t* gx, const std::int32_t* gy, int count, float* magnitude,
           std::int32_t* code);

} // namespace EdgeRows
