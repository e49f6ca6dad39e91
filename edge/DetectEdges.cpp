#include "DetectEdges.h"

#include "PlaneArena.h"
#include "Planes.h"
#include "RunPass.h"

#include <utility>

namespace {

TBitmap Detect(TBitmap WorkBitmap, Edge::TPlaneMemory& planeMemory,
               Edge::TPlaneMemory& scratchMemory) {
    WorkBitmap.SetPixelFormat(pf24bit);
    const Edge::TPlanes planes(WorkBitmap.Height(), WorkBitmap.Width(), planeMemory);
    Edge::RunPass(WorkBitmap, planes.PassPlanes(), scratchMemory);
    return WorkBitmap;
}

} // namespace

TBitmap DetectEdges(TBitmap source) {
    Edge::TPlaneArena arena(Edge::PassArenaBytes(source.Height(), source.Width()));
    return Detect(std::move(source), arena, arena);
}

TBitmap DetectEdges(TBitmap source, Edge::TPlaneMemory& memory) {
    return Detect(std::move(source), memory, Edge::SystemPlaneMemory());
}
