// The pass over a picture that comes a few rows at a time, its edge map
// leaving a few rows at a time: a picture of any size in bounded memory.
//
// Every stage reads only a bounded distance: smoothing two rows, gradients
// one, tracing only downward (the front of the row above carries every
// trace on), and a visit of thinning at most RunBufferSize pixels each way
// along its line. So once tracing has gone some RunBufferSize rows below a
// row, every run starting there can be thinned, and once thinning has gone
// as far below a row again, no visit can change it: the pass holds a window
// of about 650 rows and a chunk of rows coming in, whatever the height.
#pragma once

#include "Definition.h"
#include "PassThreads.h"
#include "PixelRows.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Edge {

// Where the pass takes its rows from and gives its map's rows to: count
// rows, row i at rows + i * pitch, to be filled with pixels of the picture's
// channels, or holding the map, one byte a pixel, 0 or 255.
using TRowsIn = std::function<void(std::uint8_t* rows, std::ptrdiff_t pitch, int count)>;
using TRowsOut = std::function<void(const std::uint8_t* rows, std::ptrdiff_t pitch, int count)>;

// Runs the pass over a picture of height x width pixels of channels, which
// in gives top row first, and hands its edge map to out, top row first: the
// same map as RunPass gives. Both are called with a chunk of rows at a time
// at most, chunkRows of them (0 for as many as suit the width), in order,
// each on a thread of its own, so that reading, the pass and writing go on
// at the same time; the bands of each chunk run on threading.Threads
// threads.
// Pictures of at most WholeRowWidth pixels a row, and with CANNY_PLAIN_PASS
// every picture, are read whole and passed as a whole. Throws EOutOfMemory when
// memory cannot be had; whatever in and out throw goes through, and the pass
// stops there.
// Rows of one word of edge bits go through the short-row sweep, which takes
// the whole picture as one long row.
inline constexpr int WholeRowWidth = 64;

void RunStreamPass(int height, int width, TChannels channels, const TRowsIn& in,
                   const TRowsOut& out, const TThresholds& thresholds = {},
                   const TThreading& threading = {}, int chunkRows = 0);

} // namespace Edge
