// The per-row loops of the pass, vectorised for the best instruction set the
// processor offers (chosen at run time). Every function gives, bit for bit,
// what the plain loops of its stage give on the same row.
#pragma once

#include <cstdint>

namespace EdgeRows {

// Luminance of the first width pixels of a 24-bit row, stored in gray and,
// unless it is null, in edge.
void Luminance(const std::uint8_t* bgr, int width, std::int32_t* gray, std::int32_t* edge);

// Smooths columns 2 to width - 3 of rows[2] with its two neighbours above and
// below (rows[0] .. rows[4], luminance 0 to 255) into out.
void Smooth(const std::int32_t* const* rows, int width, std::int32_t* out);

// Gradient of columns 1 to width - 2 of rows[1], from rows[0] .. rows[2]
// (values 0 to 255): magnitude, direction code and, unless flags is null, the
// trace flags of each pixel.
void Gradient(const std::int32_t* const* rows, int width, float* magnitude, std::int32_t* direction,
              std::uint8_t* flags);

// One bit row per direction index: pixels that qualify for a trace of that
// code, and those that are strong with it.
struct TFlagBits {
    std::uint64_t* Qualifies[4];
    std::uint64_t* Strong[4];
};

// Splits words * 64 flag bytes into bit rows, bit x of word x / 64 for pixel x.
void SplitFlags(const std::uint8_t* flags, int words, const TFlagBits& bits);

// Stores 255 for every set bit and 0 for every clear one, for width cells.
void ExpandBits(const std::uint64_t* bits, int width, std::int32_t* out);

// Writes 255 or 0, by bit, into all three bytes of the first width pixels.
void WriteBackBits(const std::uint64_t* bits, int width, std::uint8_t* bgr);

// Writes the low eight bits of each value into all three bytes of its pixel.
void WriteBackValues(const std::int32_t* values, int width, std::uint8_t* bgr);

// One step of 64 suppression walks going side by side, lane c at
// magnitudes[c] (all 64 readable): every lane set in active offers its
// magnitude to its selection, whose held maximum is held[c]. A lane whose
// magnitude beats it holds the magnitude and notes where in survivor[c].
// Returns those lanes.
std::uint64_t OfferMagnitudes(const float* magnitudes, std::uint64_t active, std::int32_t* held,
                              std::int32_t* survivor, std::int32_t where);

// The lanes set in lanes whose magnitude, magnitudes[c] (all 64 readable), is
// above 0.
std::uint64_t PositiveMagnitudes(const float* magnitudes, std::uint64_t lanes);

} // namespace EdgeRows
