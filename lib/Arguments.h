// The preconditions of the public functions, checked before any work starts.
#pragma once

#include <cannyedge/Detect.h>
#include <cannyedge/Image.h>
#include <cstddef>
#include <cstdint>

namespace Api {

// Throws std::invalid_argument unless order is known and width x height is a
// size whose bytes in that order can be counted in a std::ptrdiff_t.
void CheckSize(int width, int height, cannyedge::ChannelOrder order);

// Throws std::invalid_argument unless view describes readable pixels: a known
// channel order, a size as CheckSize takes, and for a picture that is not
// empty a pointer and a stride at least one row long whose rows span a
// distance that can be counted in a std::ptrdiff_t.
void CheckView(const cannyedge::ImageView& view);

// Throws std::invalid_argument unless edges and edgesStride can take the edge
// map of source (already checked) without touching the source's bytes.
void CheckEdgeMap(const cannyedge::ImageView& source, const std::uint8_t* edges,
                  std::ptrdiff_t edgesStride);

// Throws std::invalid_argument unless 0 <= Low <= High.
void CheckThresholds(const cannyedge::Thresholds& thresholds);

// Thresholds as above, and a thread count that is not negative.
void CheckOptions(const cannyedge::Options& options);

} // namespace Api
