// The stages of the detection pass over planes that are already allocated.
#pragma once

#include "Graphics.h"
#include "PlaneMemory.h"

#include <cstddef>
#include <cstdint>

// The four planes of one pass and their size.
struct TPassPlanes {
    std::int32_t* const* GrayPlane;
    std::int32_t* const* EdgePlane;
    std::int32_t* const* DirectionPlane;
    float* const* MagnitudePlane;
    int Height;
    int Width;
};

// Told when each part of RunPassStages is done, for timing them.
class TPassObserver {
public:
    virtual ~TPassObserver() = default;
    virtual void StageDone(const char* stage) = 0;
};

// Bytes of memory one pass takes from a TPlaneArena for a picture of this size:
// the planes and RunPassStages' scratch rows.
std::size_t PassArenaBytes(int Height, int Width);

// Runs luminance, smoothing, gradients, tracing, clean-up, suppression and
// write-back over WorkBitmap, a pf24bit picture of the planes' size, leaving
// in the planes and the picture what the stages run one after the other leave.
// The first five go down the picture together, a few rows apart, so that each
// row is worked on while it is still in the cache. Throws EOutOfMemory when
// memory has no room for the scratch rows.
void RunPassStages(TBitmap& WorkBitmap, const TPassPlanes& planes, TPlaneMemory& memory,
                   TPassObserver* observer = nullptr);
