// Channel masks of 16- and 32-bit pixels: the default layouts, the validity
// rule, and scaling a channel to 0..255.
#pragma once

#include "Graphics.h"

#include <cstdint>
#include <vector>

namespace Bmp {

// 16 bits: 5-5-5 (the top bit unused); 32 bits: 8-8-8 (the top byte unused).
TColorMasks DefaultMasks(int bitsPerPixel) noexcept;

// Every nonzero mask is one run of adjacent bits inside the pixel's bits, and
// no two masks share a bit. A zero mask is an absent channel.
bool MasksAreValid(const TColorMasks& masks, int bitsPerPixel) noexcept;

// Extracts one channel from a pixel and scales it to 0..255 as
// round(v * 255 / max), where max is the channel's largest value.
class ChannelScale {
public:
    explicit ChannelScale(std::uint32_t mask);

    std::uint8_t operator()(std::uint32_t pixel) const noexcept {
        const std::uint32_t value = (pixel & Mask) >> Shift;
        return Table.empty() ? Scale(value) : Table[value];
    }

private:
    std::uint8_t Scale(std::uint32_t value) const noexcept;

    std::uint32_t Mask = 0;
    int Shift = 0;
    std::uint32_t Max = 0;
    // Precomputed for channels of up to 16 bits, which is every channel of a
    // 16-bit picture and all common 32-bit ones.
    std::vector<std::uint8_t> Table;
};

} // namespace Bmp
