/*
 * Runs the pass stages over four planes sized to the picture and returns the bitmap they worked
 * on.
 */
#include "DetectionPass.h"

#include "PassSweep.h"
#include "PlaneArena.h"
#include "Planes.h"

#include <utility>

namespace {

TBitmap RunPass(TBitmap WorkBitmap, TPlaneMemory& planeMemory, TPlaneMemory& scratchMemory) {
    WorkBitmap.SetPixelFormat(pf24bit);
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    const TPlanes planes(Height, Width, planeMemory);
    RunPassStages(WorkBitmap,
                  {planes.GrayPlane(), planes.EdgePlane(), planes.DirectionPlane(),
                   planes.MagnitudePlane(), Height, Width},
                  scratchMemory);
    return WorkBitmap;
}

} // namespace

TBitmap DetectEdges(TBitmap source) {
    const int Height = source.Height();
    const int Width = source.Width();
    // One arena serves as both plane and scratch memory, so its size has to cover the two
    // together.
    TPlaneArena arena(PassArenaBytes(Height, Width));
    return RunPass(std::move(source), arena, arena);
}

TBitmap DetectEdges(TBitmap source, TPlaneMemory& memory) {
    // Only the planes come from memory here; the stages draw their scratch from SystemPlaneMemory.
    return RunPass(std::move(source), memory, SystemPlaneMemory());
}
