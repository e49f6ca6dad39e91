#include "DetectEdges.h"

#include "PlaneArena.h"
#include "RunPass.h"

#include <utility>

namespace {

TBitmap Detect(TBitmap WorkBitmap, Edge::TPlaneMemory& memory) {
    WorkBitmap.SetPixelFormat(pf24bit);
    Edge::RunPass(WorkBitmap, memory);
    return WorkBitmap;
}

} // namespace

TBitmap DetectEdges(TBitmap source) {
    Edge::TPlaneArena arena(Edge::PassArenaBytes(source.Height(), source.Width()));
    return Detect(std::move(source), arena);
}

TBitmap DetectEdges(TBitmap source, Edge::TPlaneMemory& memory) {
    return Detect(std::move(source), memory);
}
