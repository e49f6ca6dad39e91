// What the gradient stage tells tracing about each pixel, one byte a pixel:
// the direction code's index in the low two bits, then whether the magnitude
// lets a trace pass (above LowerThreshold) and start (above UpperThreshold).
#pragma once

#include <cstdint>

inline constexpr std::uint8_t CodeIndexBits = 3;
inline constexpr std::uint8_t QualifiesFlag = 4;
inline constexpr std::uint8_t StrongFlag = 8;

// Direction codes in index order: 0, 45, 90, 135.
inline constexpr std::int32_t DirectionCodes[4] = {0, 45, 90, 135};

// The index of a direction code, or -1 for a value that is none of the four.
// Without branches: codes read from a plane follow no pattern a branch
// predictor could learn. A negative code wraps to a quotient far above 3.
constexpr int CodeIndex(std::int32_t code) {
    const auto quotient = static_cast<std::uint32_t>(code) / 45u;
    const bool known = (quotient < 4) & (static_cast<std::uint32_t>(code) == 45u * quotient);
    return known ? static_cast<int>(quotient) : -1;
}
