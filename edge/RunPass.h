// The detection pass over planes that are already allocated: its stages in the
// order they run.
#pragma once

#include "Graphics.h"
#include "PlaneMemory.h"
#include "Planes.h"

#include <cstddef>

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

// Runs the five stages and the write-back over picture, a pf24bit picture of
// the planes' size, leaving in the planes and the picture what the plain
// stages run one after the other leave (edge/reference). Throws EOutOfMemory
// when memory has no room for the scratch rows.
void RunPass(TBitmap& picture, const TPassPlanes& planes, TPlaneMemory& memory,
             TPassObserver* observer = nullptr);

} // namespace Edge
