// Helpers shared by the graphics tests: a picture's pixels as plain numbers,
// and what a load gives.
#pragma once

#include "BmpFixture.h"
#include "Graphics.h"
#include "SysUtils.h"

#include <cstdint>
#include <string>
#include <vector>

// Pixels as 0xRRGGBB, top row first.
using PixelRows = std::vector<std::vector<std::uint32_t>>;

inline std::uint32_t Rgb(const BmpFixture::Color& color) {
    return (std::uint32_t{color.Red} << 16) | (std::uint32_t{color.Green} << 8) | color.Blue;
}

// The rows of a pf24bit bitmap, read through ScanLine.
inline PixelRows RowsOf(const TBitmap& bitmap) {
    PixelRows rows(static_cast<std::size_t>(bitmap.Height()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::uint8_t* pixel = row + 3 * x;
            rows[y].push_back((std::uint32_t{pixel[2]} << 16) | (std::uint32_t{pixel[1]} << 8) |
                              pixel[0]);
        }
    }
    return rows;
}

inline TBitmap LoadBytes(const std::vector<std::uint8_t>& bytes) {
    TBitmap bitmap;
    bitmap.LoadFromBuffer(bytes);
    return bitmap;
}

// "loads", or the message of the platform's exception the load throws.
template <typename Load>
std::string LoadOutcome(Load load) {
    try {
        load();
        return "loads";
    } catch (const Exception& e) {
        return e.Message();
    }
}
