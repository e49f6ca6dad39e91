// The row loops of the pass, vectorised with Highway for every x86-64
// instruction set and dispatched at run time to the best one the processor
// offers. Each gives, bit for bit, what the plain loop of its stage gives on
// the same row. Each *Rows.cpp holds its vector loops, the scalar loops that
// finish their tails, and one dispatch per loop; this header is all that the
// rest of the pass sees of them.
#pragma once

#include "Definition.h"
#include "PixelRows.h"

#include <cstdint>

namespace Edge::Rows {

// Stage 1, LuminanceRows.cpp: the luminance of the first width pixels of a
// 24-bit row, stored in gray and, unless it is null, in edge.
void Luminance(const std::uint8_t* bgr, int width, std::int32_t* gray, std::int32_t* edge);

// The same for a row of pixels of any kind, read where they lie.
void Luminance(const std::uint8_t* pixels, TChannels channels, int width, std::int32_t* gray,
               std::int32_t* edge);

// The same into a row of bytes, as the pass keeps its rows (every luminance
// lies in 0 to 255).
void Luminance(const std::uint8_t* pixels, TChannels channels, int width, std::uint8_t* gray);

// The same for rows first to first + rows - 1 of a picture, which go to out
// one after another, width apart.
void Luminance(const TSourceRows& source, int first, int rows, int width, std::uint8_t* out);

// Stage 2, SmoothRows.cpp: smooths columns 2 to width - 3 of rows[2] with its
// two neighbours above and below (rows[0] to rows[4], luminance 0 to 255) into
// out.
void Smooth(const std::int32_t* const* rows, int width, std::int32_t* out);
// The same over rows of bytes (smoothed values never exceed 250).
void Smooth(const std::uint8_t* const* rows, int width, std::uint8_t* out);

// What the gradient stage tells tracing about each pixel, one byte a pixel:
// the direction code's index in the low two bits, then whether the magnitude
// lets a trace pass (above the lower threshold) and start (above the upper).
inline constexpr std::uint8_t CodeIndexBits = 3;
inline constexpr std::uint8_t QualifiesFlag = 4;
inline constexpr std::uint8_t StrongFlag = 8;

// Stage 3, GradientRows.cpp: the gradient of columns 1 to width - 2 of
// rows[1], from rows[0] to rows[2] (values 0 to 255): magnitude, direction
// code and, unless flags is null, the trace flags of each pixel by thresholds.
void Gradient(const std::int32_t* const* rows, int width, float* magnitude, std::int32_t* direction,
              std::uint8_t* flags, const TThresholds& thresholds);

// The magnitudes and codes of count given gradients, computed as Gradient
// computes them; for the tests, which check every possible gradient on every
// instruction set.
void Polar(const std::int32_t* gx, const std::int32_t* gy, int count, float* magnitude,
           std::int32_t* code);

// One bit row per direction index: the pixels that qualify for a trace of
// that code, and those that are strong with it.
struct TFlagBits {
    std::uint64_t* Qualifies[4];
    std::uint64_t* Strong[4];
};

// Stage 4, TraceRows.cpp: splits words * 64 flag bytes into bit rows, bit x
// of word x / 64 for pixel x.
void SplitFlags(const std::uint8_t* flags, int words, const TFlagBits& bits);

// Rows of width bits that lie one after another from bit 0 of bits (readable
// a word past the last), written pitch bits apart from bit 0 of out: pitch is
// a power of two from width to 64, and of out only the words the rows reach
// are written, with 0 between and after the rows.
void SpreadRows(const std::uint64_t* bits, int width, int pitch, int rows, std::uint64_t* out);

// Stage 3 for the pass, GradientRows.cpp: as Gradient over rows of bytes, but
// of each pixel only the key of its magnitude (MagnitudeKey.h) and, unless
// flags is null, its trace flags by thresholds. Each of the rows must be
// readable GradientSlack cells past width: the row's last pixels are done as
// one whole vector of at most GradientSlack lanes.
void GradientKeys(const std::uint8_t* const* rows, int width, std::uint16_t* keys,
                  std::uint8_t* flags, const TThresholds& thresholds);
inline constexpr int GradientSlack = 16;

// The keys of count given square sums Gx^2 + Gy^2, computed as GradientKeys
// computes them; for the tests, which check every possible sum on every
// instruction set.
void SquareSumKeys(const std::int32_t* squareSums, int count, std::uint16_t* keys);

} // namespace Edge::Rows
