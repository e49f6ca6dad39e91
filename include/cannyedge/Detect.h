// The edge detection pass of the cannyedge library.
#pragma once

#include <cannyedge/Export.h>
#include <cannyedge/Image.h>
#include <cstddef>
#include <cstdint>

namespace cannyedge {

// The hysteresis thresholds on the gradient magnitude: a trace starts at a
// pixel whose magnitude is above High and goes on through pixels above Low.
// The magnitude is that of the 3 x 3 Sobel gradient of the smoothed
// luminance, 0 to about 1442.5; it equals the one cv::Canny compares its
// thresholds with (L2 gradient, aperture 3) over the same smoothed picture.
// The defaults, 30 and 60, give the described pass. 0 <= Low <= High is
// required; any High is allowed (one above every magnitude finds no edge).
struct Thresholds {
    int Low = 30;
    int High = 60;
};

// How the pass runs: with which thresholds, and on how many threads. Threads
// is 0, the default, for as many as the machine has cores; 1 for the
// caller's thread alone; N for at most N. The map is the same, bit for bit,
// at every count. Pictures too small to gain run on one thread whatever is
// asked, and the threads are a pool that every pass of the process shares,
// so that passes run from many threads at once share the cores. A negative
// count is refused.
struct Options {
    Options() = default;
    Options(cannyedge::Thresholds thresholds, int threads = 0)
        : Thresholds(thresholds), Threads(threads) {}

    cannyedge::Thresholds Thresholds;
    int Threads = 0;
};

// Runs the pass over source and writes its edge map into the caller's memory:
// one byte a pixel, 255 on an edge and 0 elsewhere, row y (from the top) at
// edges + y * edgesStride. edgesStride may be negative (a bottom-up buffer)
// and its size must be at least source.Width; only the first source.Width
// bytes of each row are written. The edge map must not overlap the source's
// pixels. An empty source writes nothing.
//
// The result is the same, bit for bit, on every machine, and the same for
// every channel order and stride that hold the same colours. Calls share no
// state: several threads may run the pass at once, each over its own output.
// It runs on every core (Options).
//
// Any size is taken that memory holds, however many pixels: the pass needs
// about 2.5 bytes a pixel of its own besides the caller's buffers.
//
// Throws std::invalid_argument when source or edges break the rules above (a
// negative size, a null pointer for a picture that is not empty, a stride too
// short for a row, rows whose span cannot be counted in a std::ptrdiff_t,
// overlapping buffers) or when the thresholds do not satisfy 0 <= Low <=
// High; std::bad_alloc when memory for the pass cannot be had. Nothing is
// written when it throws.
CANNYEDGE_EXPORT void DetectEdges(const ImageView& source, std::uint8_t* edges,
                                  std::ptrdiff_t edgesStride,
                                  const Thresholds& thresholds = Thresholds());

// The same, returning the edge map as an image of order Grey and source's
// size. Throws as above.
CANNYEDGE_EXPORT Image DetectEdges(const ImageView& source,
                                   const Thresholds& thresholds = Thresholds());

// The same two with their thresholds and thread count in options.
CANNYEDGE_EXPORT void DetectEdges(const ImageView& source, std::uint8_t* edges,
                                  std::ptrdiff_t edgesStride, const Options& options);
CANNYEDGE_EXPORT Image DetectEdges(const ImageView& source, const Options& options);

} // namespace cannyedge
