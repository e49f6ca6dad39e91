/*
 * Turns a picture into its edge map: the bitmap overloads end in Detect, which overwrites its own
 * by-value bitmap, while the row overload hands source and edge rows straight to the pass.
 */
#include "DetectEdges.h"

#include "PlaneArena.h"
#include "RunPass.h"

#include <utility>

namespace {

TBitmap Detect(TBitmap WorkBitmap, Edge::TPlaneMemory& memory,
               const Edge::TThresholds& thresholds = {}) {
    WorkBitmap.SetPixelFormat(pf24bit);
    Edge::RunPass(WorkBitmap, memory, thresholds);
    return WorkBitmap;
}

} // namespace

TBitmap DetectEdges(TBitmap source) {
    return DetectEdges(std::move(source), Edge::TThresholds());
}

TBitmap DetectEdges(TBitmap source, const Edge::TThresholds& thresholds) {
    // The size is read before the next line moves source away.
    Edge::TPlaneArena arena(Edge::PassArenaBytesInPlace(source.Height(), source.Width()));
    return Detect(std::move(source), arena, thresholds);
}

void DetectEdges(const Edge::TSourceRows& source, const Edge::TEdgeRows& edges, int height,
                 int width, const Edge::TThresholds& thresholds) {
    // A zero or negative size returns before an arena is made, leaving edges untouched.
    if (height <= 0 || width <= 0)
        return;
    Edge::TPlaneArena arena(Edge::PassArenaBytes(height, width));
    Edge::RunPass(source, edges, height, width, arena, thresholds);
}

TBitmap DetectEdges(TBitmap source, Edge::TPlaneMemory& memory) {
    return Detect(std::move(source), memory);
}
