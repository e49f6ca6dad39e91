// The 24-bit picture the readers fill, and the sample conversions they share.
#pragma once

#include "Graphics.h"
#include "SampleScale.h"

#include <cstddef>
#include <cstdint>

namespace Formats {

// Throws EInvalidGraphic naming the format when width x height is not a size
// a picture can have: a zero side, more than maxPixels pixels (a reader
// passes the limit of TReadLimits for the way it reads), or a side beyond
// 2^31 - 1.
void CheckPictureSize(const char* format, std::uint64_t width, std::uint64_t height,
                      std::uint64_t maxPixels);

// What a reader may hold at once besides its picture (3 bytes a pixel): the
// coded data it keeps, the codec library's state, rows in other layouts.
// With the program's own few megabytes, reading any input then takes at most
// the declared picture plus 256 MB.
inline constexpr std::uint64_t WorkingMemory = std::uint64_t{192} << 20;

// Throws EInvalidGraphic naming the format when decoding a picture of width x
// height needs more than WorkingMemory besides the picture: bytes is what it
// needs, decoding says what kind of decoding ("for progressive decoding").
void CheckWorkingMemory(const char* format, const char* decoding, std::uint64_t width,
                        std::uint64_t height, std::uint64_t bytes);

// The same for a picture read whole: it must also have at most MaxPixels,
// the most a picture held whole may have.
void CheckWholePictureSize(const char* format, std::uint64_t width, std::uint64_t height,
                           std::uint64_t maxPixels);

// A black pf24bit picture of width x height, for a reader that reads it
// whole. Throws as CheckWholePictureSize, checked before anything is
// allocated, and EOutOfMemory when the memory cannot be had.
TBitmap NewPicture(const char* format, std::uint64_t width, std::uint64_t height,
                   std::uint64_t maxPixels);

// Rows of a picture that lie evenly in memory, for a codec that fills or reads
// them all through one pointer and a pitch. Top-down when the first row comes
// first in memory, bottom-up when the last one does.
struct TRowLayout {
    std::uint8_t* First = nullptr;
    std::ptrdiff_t Pitch = 0;
    bool BottomUp = false;
};
// The layout of bitmap's rows, or nothing (First null) when they are not
// evenly spaced.
TRowLayout EvenRows(TBitmap& bitmap);

struct TConstRowLayout {
    const std::uint8_t* First = nullptr;
    std::ptrdiff_t Pitch = 0;
    bool BottomUp = false;
};
TConstRowLayout EvenRows(const TBitmap& bitmap);

// A row of the picture in grey (each pixel's luminance), width bytes.
void GreyRow(const std::uint8_t* bgr, std::size_t width, std::uint8_t* grey) noexcept;
// A row in one bit a pixel, first pixel in the top bit of the first byte,
// padded with zero bits to whole bytes. A pixel's bit is 1 when its
// luminance is at least 128 and whiteIsOne is set, or below and it is not.
void BitRow(const std::uint8_t* bgr, std::size_t width, std::uint8_t* bits,
            bool whiteIsOne) noexcept;
// The same from a row of grey, one byte a pixel.
void BitRowOfGrey(const std::uint8_t* grey, std::size_t width, std::uint8_t* bits,
                  bool whiteIsOne) noexcept;

// A CMYK pixel in RGB, ink amounts as stored (0 no ink, 255 full).
constexpr std::uint8_t InkToLight(std::uint32_t ink, std::uint32_t black) noexcept {
    return static_cast<std::uint8_t>(((255 - ink) * (255 - black) + 127) / 255);
}

// RGB order to the picture's BGR order, in place, over count pixels.
void SwapRedBlue(std::uint8_t* pixels, std::size_t count) noexcept;

// The luminance of a BGR pixel, by the detection pass's own weights.
constexpr std::uint8_t Luminance(const std::uint8_t* bgr) noexcept {
    return static_cast<std::uint8_t>((28 * bgr[0] + 151 * bgr[1] + 77 * bgr[2]) >> 8);
}

} // namespace Formats
