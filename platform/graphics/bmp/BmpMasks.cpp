/*
 * Supplies default channel masks, checks masks for overlap and gaps, and turns a masked channel
 * into a byte, through a table built once for narrow channels or by division for wide ones.
 */
#include "BmpMasks.h"

#include <array>
#include <bit>

namespace Bmp {

TColorMasks DefaultMasks(int bitsPerPixel) noexcept {
    if (bitsPerPixel == 16) {
        return {.Red = 0x7C00, .Green = 0x03E0, .Blue = 0x001F, .Alpha = 0};
    }
    return {.Red = 0x00FF0000, .Green = 0x0000FF00, .Blue = 0x000000FF, .Alpha = 0};
}

namespace {

bool IsContiguous(std::uint32_t mask) noexcept {
    if (mask == 0) {
        return true;
    }
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    // A solid run plus one shares no bit with itself: 0x1F & 0x20 is 0, but 0x05 & 0x06 is 4.
    return (shifted & (shifted + 1)) == 0;
}

} // namespace

bool MasksAreValid(const TColorMasks& masks, int bitsPerPixel) noexcept {
    const std::uint64_t pixelBits =
        bitsPerPixel >= 32 ? 0xFFFFFFFFull : (std::uint64_t{1} << bitsPerPixel) - 1;
    const std::array<std::uint32_t, 4> all{masks.Red, masks.Green, masks.Blue, masks.Alpha};
    std::uint32_t seen = 0;
    for (const std::uint32_t mask : all) {
        if (!IsContiguous(mask) || (mask & ~pixelBits) != 0 || (mask & seen) != 0) {
            return false;
        }
        seen |= mask;
    }
    return true;
}

ChannelScale::ChannelScale(std::uint32_t mask) : Mask(mask) {
    if (mask == 0) {
        // Max stays 0 and Table empty, so an absent channel reads as 0.
        return;
    }
    Shift = std::countr_zero(mask);
    Max = mask >> Shift;
    if (Max <= 0xFFFF) {
        Table.resize(std::size_t{Max} + 1);
        for (std::uint32_t value = 0; value <= Max; ++value) {
            Table[value] = Scale(value);
        }
    }
}

std::uint8_t ChannelScale::Scale(std::uint32_t value) const noexcept {
    if (Max == 0) {
        return 0;
    }
    const std::uint64_t max = Max;
    // Adding half of max rounds to nearest: 16 of 31 gives 4095 / 31 = 132. 64 bits hold the
    // product for a 32-bit channel.
    return static_cast<std::uint8_t>((std::uint64_t{value} * 255 + max / 2) / max);
}

} // namespace Bmp
