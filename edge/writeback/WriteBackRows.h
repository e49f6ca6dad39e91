// The write-back at the end of the pass: the edge bits into the edge map's
// rows, 24-bit or one byte a pixel. Vectorised with Highway like the sweep's
// row loops (Rows.h).
#pragma once

#include "EdgeBits.h"
#include "PixelRows.h"

#include <cstdint>

namespace Edge {

// Rows first to end - 1 of the edge map, each pixel 255 where it is set in
// any code's plane of bits and 0 elsewhere, the rows' loop inside one
// dispatch, so that rows of a few pixels cost no call each. unionRow is room
// for a row of bits (TEdgeBits::WordsOfRow).
void WriteBackEdges(const TEdgeBits& bits, const TEdgeRows& edges, int first, int end, int width,
                    std::uint64_t* unionRow);

namespace Rows {

// Writes 255 or 0, by bit, into all three
// bytes of the first width pixels, and no byte past them. bits is readable to
// the end of the word of the last pixel.
void WriteBackBits(const std::uint64_t* bits, int width, std::uint8_t* bgr);

// Writes 255 or 0, by bit, into the first width bytes of out.
void WriteBackBytes(const std::uint64_t* bits, int width, std::uint8_t* out);

// Writes the low eight bits of each value into all three bytes of its pixel;
// the standalone write-back's loop.
void WriteBackValues(const std::int32_t* values, int width, std::uint8_t* bgr);

} // namespace Rows
} // namespace Edge
