// Filling a 24-bit bitmap pixel by pixel, for the benchmark's generated pictures.
#pragma once

#include "Graphics.h"

#include <cstdint>

struct TColor {
    std::uint8_t Blue = 0;
    std::uint8_t Green = 0;
    std::uint8_t Red = 0;
};

constexpr TColor Grey(std::uint8_t v) {
    return {v, v, v};
}

// A fresh pf24bit picture of width x height, each pixel set to paint(x, y).
template <typename Paint>
TBitmap PaintPicture(int width, int height, Paint paint) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const TColor c = paint(x, y);
            row[3 * x] = c.Blue;
            row[3 * x + 1] = c.Green;
            row[3 * x + 2] = c.Red;
        }
    }
    return picture;
}

// A well-mixed 64-bit hash of a pixel position and a seed: noise that needs no
// generator state and comes out the same at every run.
constexpr std::uint64_t PixelHash(std::uint64_t x, std::uint64_t y, std::uint64_t seed) {
    std::uint64_t h =
        x * 0x9E3779B97F4A7C15ull ^ (y + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= seed * 0x165667B19E3779F9ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 32;
    return h;
}
