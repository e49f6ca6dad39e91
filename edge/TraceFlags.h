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
constexpr int CodeIndex(std::int32_t code) {
    switch (code) {
    case 0:
        return 0;
    case 45:
        return 1;
    case 90:
        return 2;
    case 135:
        return 3;
    default:
        return -1;
    }
}
