// Samples of more than 8 bits in 8 bits, by one rule wherever they come
// from: the readers' files and Python's uint16 arrays. Depends on nothing.
#pragma once

#include <cstdint>

namespace Formats {

// A 16-bit sample in 8 bits: round(v * 255 / 65535).
constexpr std::uint8_t Scale16(std::uint32_t value) noexcept {
    return static_cast<std::uint8_t>((value * 255 + 32767) / 65535);
}

// A sample of maxValue levels in 8 bits: round(v * 255 / maxValue); value
// must not exceed maxValue.
constexpr std::uint8_t ScaleSample(std::uint32_t value, std::uint32_t maxValue) noexcept {
    return static_cast<std::uint8_t>((value * 255 + maxValue / 2) / maxValue);
}

} // namespace Formats
