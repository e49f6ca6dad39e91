// The pixel loops every frame of a video goes through, held to the plain
// rule pixel by pixel over rows of every length around the vector widths and
// the blocks SwapRedBlue works in.

#include "PictureRows.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

std::vector<std::uint8_t> RandomBytes(std::size_t count, std::mt19937& random) {
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// Widths from 0 to past two of SwapRedBlue's blocks of 256 pixels.
constexpr std::size_t MaxWidth = 600;

TEST(PictureRows, GreyRowIsTheLuminanceOfEachPixel) {
    std::mt19937 random(7);
    for (std::size_t width = 0; width <= MaxWidth; ++width) {
        const std::vector<std::uint8_t> bgr = RandomBytes(3 * width, random);
        // One byte more than the row, which must stay as it is.
        std::vector<std::uint8_t> grey(width + 1, 0x5A);
        Formats::GreyRow(bgr.data(), width, grey.data());
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned want =
                (28u * bgr[3 * x] + 151u * bgr[3 * x + 1] + 77u * bgr[3 * x + 2]) >> 8;
            ASSERT_EQ(grey[x], want) << "pixel " << x << " of " << width;
        }
        ASSERT_EQ(grey[width], 0x5A) << "written past a row of " << width;
    }
}

TEST(PictureRows, SwapRedBlueSwapsTheFirstAndThirdByteOfEachPixel) {
    std::mt19937 random(11);
    for (std::size_t width = 0; width <= MaxWidth; ++width) {
        const std::vector<std::uint8_t> rgb = RandomBytes(3 * width + 1, random);
        std::vector<std::uint8_t> pixels = rgb;
        Formats::SwapRedBlue(pixels.data(), width);
        for (std::size_t x = 0; x < width; ++x) {
            ASSERT_EQ(pixels[3 * x], rgb[3 * x + 2]) << "pixel " << x << " of " << width;
            ASSERT_EQ(pixels[3 * x + 1], rgb[3 * x + 1]) << "pixel " << x << " of " << width;
            ASSERT_EQ(pixels[3 * x + 2], rgb[3 * x]) << "pixel " << x << " of " << width;
        }
        ASSERT_EQ(pixels[3 * width], rgb[3 * width]) << "written past a row of " << width;
    }
}

} // namespace
