// The detection pass over a picture: its stages in the order they run.
#pragma once

#include "Graphics.h"
#include "PlaneMemory.h"

#include <cstddef>

namespace Edge {

// Told when each part of RunPass is done, for timing them.
class TPassObserver {
public:
    virtual ~TPassObserver() = default;
    virtual void StageDone(const char* part) = 0;
};

// Bytes of memory one pass takes from a TPlaneArena for a picture of this size.
std::size_t PassArenaBytes(int height, int width);

// Runs the five stages and the write-back over picture, a pf24bit picture,
// leaving in it what the plain stages run one after the other leave
// (edge/reference). The planes the plain stages describe are not kept: the
// pass holds only what a later stage reads, in the narrowest exact form. Its
// memory comes from memory in two blocks, the magnitude keys and then the
// rest; throws EOutOfMemory, having released whatever it had, when one cannot
// be had.
void RunPass(TBitmap& picture, TPlaneMemory& memory, TPassObserver* observer = nullptr);

} // namespace Edge
