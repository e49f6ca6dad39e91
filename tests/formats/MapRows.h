// Edge maps of one byte a pixel, as the pass hands them to a row writer.
#pragma once

#include "Graphics.h"
#include "RowStreams.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace FormatTests {

// A map of 0 and 255 at random, one byte a pixel, rows width apart.
struct TMap {
    int Width;
    int Height;
    std::vector<std::uint8_t> Pixels;
};

inline TMap RandomMap(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    TMap map{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height))};
    for (std::uint8_t& pixel : map.Pixels) {
        pixel = random() % 5 == 0 ? 255 : 0;
    }
    return map;
}

inline TBitmap AsPicture(const TMap& map) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(map.Width, map.Height);
    for (int y = 0; y < map.Height; ++y) {
        for (int x = 0; x < map.Width; ++x) {
            std::uint8_t* pixel = picture.ScanLine(y) + 3 * x;
            pixel[0] = pixel[1] = pixel[2] =
                map.Pixels[std::size_t(y) * std::size_t(map.Width) + std::size_t(x)];
        }
    }
    return picture;
}

inline void WriteInChunks(Formats::TRowWriter& writer, const TMap& map, int chunk) {
    for (int top = 0; top < map.Height; top += chunk) {
        writer.Write(map.Pixels.data() + std::size_t(top) * std::size_t(map.Width), map.Width,
                     std::min(chunk, map.Height - top));
    }
    writer.Finish();
}

} // namespace FormatTests
