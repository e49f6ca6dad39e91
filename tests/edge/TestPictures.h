// Small pictures made and inspected by the tests of the pass.
#pragma once

#include "Graphics.h"
#include "bmp/BmpImage.h"

#include <cstdint>
#include <functional>
#include <vector>

struct TPixel {
    std::uint8_t Blue = 0;
    std::uint8_t Green = 0;
    std::uint8_t Red = 0;
    friend bool operator==(const TPixel&, const TPixel&) = default;
};

inline constexpr TPixel Black{0, 0, 0};
inline constexpr TPixel White{255, 255, 255};

// A pf24bit picture of width x height.
inline TBitmap MakePicture(int width, int height,
                           const std::function<TPixel(int row, int col)>& pixel) {
    TBitmap picture;
    picture.SetSize(width, height);
    for (int row = 0; row < height; ++row) {
        std::uint8_t* bytes = picture.ScanLine(row);
        for (int col = 0; col < width; ++col) {
            const TPixel p = pixel(row, col);
            bytes[3 * col] = p.Blue;
            bytes[3 * col + 1] = p.Green;
            bytes[3 * col + 2] = p.Red;
        }
    }
    return picture;
}

// A pixel of a pf24bit picture.
inline TPixel PixelAt(const TBitmap& picture, int row, int col) {
    const std::uint8_t* bytes = picture.ScanLine(row);
    return {bytes[3 * col], bytes[3 * col + 1], bytes[3 * col + 2]};
}

// Every byte that holds pixels, row by row from the top; padding left out.
inline std::vector<std::vector<std::uint8_t>> PixelBytes(const TBitmap& picture) {
    const std::size_t rowBytes = Platform::Bmp::RowBytes(
        picture.Width(), Platform::Bmp::BitsPerPixel(picture.PixelFormat()));
    std::vector<std::vector<std::uint8_t>> rows;
    for (int row = 0; row < picture.Height(); ++row) {
        const std::uint8_t* bytes = picture.ScanLine(row);
        rows.emplace_back(bytes, bytes + rowBytes);
    }
    return rows;
}
