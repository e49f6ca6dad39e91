// The pixel formats of a picture and what a format needs beside its pixels:
// the palette entry and the channel masks. Shared by Graphics.h and the BMP
// codec below it.
#pragma once

#include <cstdint>

enum TPixelFormat { pfDevice, pf1bit, pf2bit, pf4bit, pf8bit, pf16bit, pf24bit, pf32bit };

// One palette entry, in the byte order of a BMP colour table.
struct TRGBQuad {
    std::uint8_t Blue = 0;
    std::uint8_t Green = 0;
    std::uint8_t Red = 0;
    std::uint8_t Reserved = 0;
    friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

// Where the channels of a 16- or 32-bit pixel lie. A zero mask means the
// channel is absent (alpha usually is).
struct TColorMasks {
    std::uint32_t Red = 0;
    std::uint32_t Green = 0;
    std::uint32_t Blue = 0;
    std::uint32_t Alpha = 0;
    friend bool operator==(const TColorMasks&, const TColorMasks&) = default;
};
