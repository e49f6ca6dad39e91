/*
 * Turns a picture into its black-and-white edge map, choosing at compile time between the fast run
 * pass and the plain reference pass. The overloads that take a picture lead to Detect, which works
 * in place on the bitmap handed to it and returns that same bitmap. The overload for rows of any
 * layout runs the fast pass directly, or goes through a temporary 24-bit picture in a plain build.
 * Apart from the overload given a TPlaneMemory, the fast pass draws on an arena sized beforehand
 * and freed on return.
 */
#include "DetectEdges.h"

#include "PlainPass.h"
#include "PlaneArena.h"
#include "Planes.h"
#include "Reference.h"
#include "RunPass.h"

#include <utility>

namespace {

TBitmap Detect(TBitmap WorkBitmap, Edge::TPlaneMemory& memory,
               const Edge::TThresholds& thresholds = {}, const Edge::TThreading& threading = {}) {
    WorkBitmap.SetPixelFormat(pf24bit);
    if constexpr (Edge::PlainPass) {
        // The plain pass allocates its own planes, so memory and threading go unused in this
        // branch.
        const Edge::TPlanes planes(WorkBitmap.Height(), WorkBitmap.Width());
        Edge::Reference::RunPass(WorkBitmap, planes.PassPlanes(), thresholds);
        return WorkBitmap;
    }
    Edge::RunPass(WorkBitmap, memory, thresholds, nullptr, threading);
    return WorkBitmap;
}

// The plain pass over rows of any layout: the pixels as a 24-bit picture (a
// grey level g as the pixel g, g, g, whose luminance is g), and its edge map
// written back in the edge rows' layout.
[[maybe_unused]] void DetectPlainly(const Edge::TSourceRows& source, const Edge::TEdgeRows& edges,
                                    int height, int width, const Edge::TThresholds& thresholds) {
    // The whole source is copied into picture before the first edge row is written, so edges may
    // share its rows with source.
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(width, height);
    const int step = Edge::BytesPerPixel(source.Channels);
    const bool rgb =
        source.Channels == Edge::TChannels::Rgb || source.Channels == Edge::TChannels::Rgbx;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = source.Row(y);
        std::uint8_t* to = picture.ScanLine(y);
        for (int x = 0; x < width; ++x, from += step, to += 3) {
            const bool grey = source.Channels == Edge::TChannels::Grey;
            // Bytes go into the picture in the order blue, green, red, so an RGB source has its
            // outer two bytes swapped.
            to[0] = grey ? from[0] : from[rgb ? 2 : 0];
            to[1] = grey ? from[0] : from[1];
            to[2] = grey ? from[0] : from[rgb ? 0 : 2];
        }
    }
    const TBitmap map = Edge::Reference::DetectEdges(picture, thresholds);
    const int edgeBytes = edges.Bytes == Edge::TEdgeBytes::Bgr ? 3 : 1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = map.ScanLine(y);
        std::uint8_t* to = edges.Row(y);
        // The map's pixels are black or white with three equal bytes, so the first of them serves
        // for one-byte and three-byte edge rows alike.
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < edgeBytes; ++b)
                to[edgeBytes * x + b] = from[3 * x];
    }
}

} // namespace

TBitmap DetectEdges(TBitmap source) {
    return DetectEdges(std::move(source), Edge::TThresholds());
}

TBitmap DetectEdges(TBitmap source, const Edge::TThresholds& thresholds,
                    const Edge::TThreading& threading) {
    // The size must be read here, before source is moved from in the next statement. The plain
    // pass takes nothing from the arena and asks for 0 bytes.
    Edge::TPlaneArena arena(
        Edge::PlainPass ? 0
                        : Edge::PassArenaBytesInPlace(source.Height(), source.Width(), threading));
    return Detect(std::move(source), arena, thresholds, threading);
}

void DetectEdges(const Edge::TSourceRows& source, const Edge::TEdgeRows& edges, int height,
                 int width, const Edge::TThresholds& thresholds,
                 const Edge::TThreading& threading) {
    // An empty picture leaves edges untouched and allocates nothing.
    if (height <= 0 || width <= 0)
        return;
    if constexpr (Edge::PlainPass)
        return DetectPlainly(source, edges, height, width, thresholds);
    Edge::TPlaneArena arena(Edge::PassArenaBytes(height, width, threading));
    Edge::RunPass(source, edges, height, width, arena, thresholds, nullptr, threading);
}

TBitmap DetectEdges(TBitmap source, Edge::TPlaneMemory& memory) {
    return Detect(std::move(source), memory);
}
