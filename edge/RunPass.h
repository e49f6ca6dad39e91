// The detection pass over planes that are already allocated: its stages in the
// order they run.
#pragma once

#include "Definition.h"
#include "Graphics.h"
#include "PixelRows.h"
#include "PlaneMemory.h"
#include "Planes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Edge {

// Told when each part of RunPass is done, for timing them.
class TPassObserver {
public:
    virtual ~TPassObserver() = default;
    virtual void StageDone(const char* part) = 0;
};

// Bytes of memory one pass takes from a TPlaneArena for a picture of this size:
// the planes and RunPass's scratch rows.
std::size_t PassArenaBytes(int height, int width);

// Runs the five stages with these thresholds over the picture in source and
// writes the edge map to edges, both of the planes' size, leaving in the
// planes and the edge map what the plain stages run one after the other leave
// (edge/reference). Every source row is read before any edge row is written.
// Throws EOutOfMemory when memory has no room for the scratch rows.
void RunPass(const TSourceRows& source, const TEdgeRows& edges, const TPassPlanes& planes,
             TPlaneMemory& memory, const TThresholds& thresholds = {},
             TPassObserver* observer = nullptr);

// The same over picture, a pf24bit picture of the planes' size, which takes
// the edge map in place of its pixels.
void RunPass(TBitmap& picture, const TPassPlanes& planes, TPlaneMemory& memory,
             const TThresholds& thresholds = {}, TPassObserver* observer = nullptr);

// The rows of a pf24bit picture, writable, top to bottom. Throws EOutOfMemory.
class TBitmapRows {
public:
    explicit TBitmapRows(TBitmap& picture);

    TSourceRows Source() const noexcept { return {Rows.data(), TChannels::Bgr}; }
    TEdgeRows Edges() const noexcept { return {Rows.data(), TEdgeBytes::Bgr}; }

private:
    std::vector<std::uint8_t*> Rows;
};

} // namespace Edge
