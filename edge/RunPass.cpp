#include "RunPass.h"

#include "Definition.h"
#include "EdgeBits.h"
#include "PlaneArena.h"
#include "Rows.h"
#include "SysUtils.h"
#include "ThinRuns.h"
#include "TraceFront.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace Edge {
namespace {

// Rows and columns along each side that smoothing leaves as they are.
constexpr int UnsmoothedFrame = static_cast<int>(GaussianMask.size()) / 2;

// The memory of the pass beside the planes, in one block: the edge bits, the
// trace front, one row of trace flags and one row of bits for the write-back.
class TScratch {
public:
    static std::size_t Bytes(int height, int width) noexcept;
    // Throws EOutOfMemory when memory has no room.
    TScratch(TPlaneMemory& memory, int height, int width);
    ~TScratch() { Memory.Release(Block); }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;

    TEdgeBits Edges;
    std::uint64_t* FrontStorage;
    std::uint8_t* Flags;
    std::uint64_t* UnionRow;

private:
    static std::size_t FlagWords(int width) noexcept {
        return 8 * static_cast<std::size_t>(TEdgeBits::RowWords(width));
    }

    TPlaneMemory& Memory;
    void* Block;
};

// Stages 1 to 4, one row at a time.
class TSweep {
public:
    TSweep(const TSourceRows& source, const TPassPlanes& planes, const TScratch& scratch) noexcept;

    void LuminanceRow(int y);
    void SmoothRow(int y);
    void GradientRow(int y, const TThresholds& thresholds);
    void TraceRow(int y);

private:
    bool Unsmoothed(int y) const noexcept {
        return y < UnsmoothedFrame || y >= Height - UnsmoothedFrame || Width <= 2 * UnsmoothedFrame;
    }

    const TSourceRows Source;
    const TPassPlanes& Planes;
    const int Height;
    const int Width;
    const TEdgeBits& Edges;
    TTraceFront Front;
    std::uint8_t* Flags;
};

} // namespace

void RunPass(const TSourceRows& source, const TEdgeRows& edges, const TPassPlanes& planes,
             TPlaneMemory& memory, const TThresholds& thresholds, TPassObserver* observer) {
    const auto done = [observer](const char* part) {
        if (observer != nullptr)
            observer->StageDone(part);
    };
    const int height = planes.Height;
    const int width = planes.Width;
    if (height <= 0 || width <= 0)
        return;
    const TScratch scratch(memory, height, width);

    // Stages 1 to 4 go down the picture together, a few rows apart, so that
    // each row is worked on while it is still in the cache: smoothing row
    // y - 2 needs the luminance of rows up to y, and the gradients of row
    // y - 3 need the smoothed rows up to y - 2.
    TSweep sweep(source, planes, scratch);
    for (int y = 0; y < height + 3; ++y) {
        if (y < height)
            sweep.LuminanceRow(y); // 1. luminance
        if (const int s = y - 2; s >= UnsmoothedFrame && s < height - UnsmoothedFrame)
            sweep.SmoothRow(s); // 2. smoothing
        if (const int g = y - 3; g >= 0 && g < height) {
            sweep.GradientRow(g, thresholds); // 3. gradients
            sweep.TraceRow(g);                // 4. tracing with clean-up
        }
    }
    done("sweep");

    // 5. Thinning, on the edge bits alone. Away from the unsmoothed frame only
    // tracing marks pixels, and only pixels above the lower threshold, which
    // is at least 0, so every marked pixel there has a magnitude above 0.
    ThinRuns({.MagnitudePlane = planes.MagnitudePlane,
              .EdgePlane = nullptr,
              .Height = height,
              .Width = width,
              .Edges = scratch.Edges,
              .Positive = TPositiveArea::Inside(UnsmoothedFrame, height, width)});
    done("suppress");

    // Write-back. EdgePlane takes the marks only now, in one pass down the
    // rows, rather than a store at every pixel tracing marks or thinning
    // clears.
    for (int y = 0; y < height; ++y) {
        scratch.Edges.Union(y, scratch.UnionRow);
        Rows::ExpandBits(scratch.UnionRow, width, planes.EdgePlane[y]);
        if (edges.Bytes == TEdgeBytes::Bgr)
            Rows::WriteBackBits(scratch.UnionRow, width, edges.Rows[y]);
        else
            Rows::WriteBackBytes(scratch.UnionRow, width, edges.Rows[y]);
    }
    done("write-back");
}

void RunPass(TBitmap& picture, const TPassPlanes& planes, TPlaneMemory& memory,
             const TThresholds& thresholds, TPassObserver* observer) {
    const TBitmapRows rows(picture);
    RunPass(rows.Source(), rows.Edges(), planes, memory, thresholds, observer);
}

TBitmapRows::TBitmapRows(TBitmap& picture) {
    try {
        Rows.resize(static_cast<std::size_t>(picture.Height()));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
    // The first writable row gives the picture pixels of its own, should it
    // share them, before any is read.
    for (int y = 0; y < picture.Height(); ++y)
        Rows[static_cast<std::size_t>(y)] = picture.ScanLine(y);
}

std::size_t PassArenaBytes(int height, int width) {
    const auto rows = static_cast<std::size_t>(height);
    const std::size_t plane =
        TPlaneArena::BlockSize(rows * sizeof(void*)) +
        rows * TPlaneArena::BlockSize(static_cast<std::size_t>(width) * sizeof(std::int32_t));
    return 4 * plane + TPlaneArena::BlockSize(TScratch::Bytes(height, width));
}

namespace {

std::size_t TScratch::Bytes(int height, int width) noexcept {
    const int words = TEdgeBits::RowWords(width);
    return sizeof(std::uint64_t) *
           (TEdgeBits::TotalWords(height, width) + TTraceFront::StorageWords(words) +
            FlagWords(width) + static_cast<std::size_t>(words));
}

TScratch::TScratch(TPlaneMemory& memory, int height, int width)
    : Memory(memory), Block(memory.Allocate(Bytes(height, width))) {
    if (Block == nullptr)
        throw EOutOfMemory("Out of memory");
    auto* words = static_cast<std::uint64_t*>(Block);
    const int rowWords = TEdgeBits::RowWords(width);
    Edges = {words, height, rowWords};
    FrontStorage = words + TEdgeBits::TotalWords(height, width);
    Flags = reinterpret_cast<std::uint8_t*>(FrontStorage + TTraceFront::StorageWords(rowWords));
    UnionRow = FrontStorage + TTraceFront::StorageWords(rowWords) + FlagWords(width);
}

TSweep::TSweep(const TSourceRows& source, const TPassPlanes& planes,
               const TScratch& scratch) noexcept
    : Source(source), Planes(planes), Height(planes.Height), Width(planes.Width),
      Edges(scratch.Edges), Front(scratch.Edges.WordsPerRow, scratch.FrontStorage),
      Flags(scratch.Flags) {
    std::memset(Flags, 0, 8 * sizeof(std::uint64_t) * static_cast<std::size_t>(Edges.WordsPerRow));
}

// EdgePlane needs the luminance only where smoothing leaves it: the frame, or
// everywhere in a picture too small to smooth.
void TSweep::LuminanceRow(int y) {
    std::int32_t* gray = Planes.GrayPlane[y];
    std::int32_t* edge = Planes.EdgePlane[y];
    const std::uint8_t* pixels = Source.Rows[y];
    if (Unsmoothed(y)) {
        Rows::Luminance(pixels, Source.Channels, Width, gray, edge);
        return;
    }
    Rows::Luminance(pixels, Source.Channels, Width, gray, nullptr);
    std::copy(gray, gray + UnsmoothedFrame, edge);
    std::copy(gray + Width - UnsmoothedFrame, gray + Width, edge + Width - UnsmoothedFrame);
}

void TSweep::SmoothRow(int y) {
    Rows::Smooth(Planes.GrayPlane + (y - UnsmoothedFrame), Width, Planes.EdgePlane[y]);
}

// The outermost ring holds magnitude 0 and code 0 and starts no trace.
void TSweep::GradientRow(int y, const TThresholds& thresholds) {
    float* magnitude = Planes.MagnitudePlane[y];
    std::int32_t* direction = Planes.DirectionPlane[y];
    if (y >= 1 && y < Height - 1 && Width >= 3) {
        Rows::Gradient(Planes.EdgePlane + (y - 1), Width, magnitude, direction, Flags, thresholds);
    } else {
        std::fill(magnitude, magnitude + Width, 0.0f);
        std::fill(direction, direction + Width, 0);
        std::fill(Flags, Flags + Width, std::uint8_t{0});
    }
    for (const int x : {0, Width - 1}) {
        magnitude[x] = 0.0f;
        direction[x] = 0;
        Flags[x] = 0;
    }
}

// The edge bits take tracing's marks and the pixels that hold 255 before it,
// and nothing else: that is the clean-up, since EdgePlane is written from the
// bits at the end. Smoothed cells never exceed 250, so only unsmoothed cells
// of pure white hold 255 before tracing.
void TSweep::TraceRow(int y) {
    std::uint64_t* const marks[4] = {Edges.Row(0, y), Edges.Row(1, y), Edges.Row(2, y),
                                     Edges.Row(3, y)};
    Front.TraceRow(Flags, marks);
    const std::int32_t* edge = Planes.EdgePlane[y];
    const std::int32_t* direction = Planes.DirectionPlane[y];
    const auto markWhite = [&](int x) {
        if (edge[x] == 255)
            Edges.Set(CodeIndex(direction[x]), y, x);
    };
    if (Unsmoothed(y)) {
        for (int x = 0; x < Width; ++x)
            markWhite(x);
        return;
    }
    for (int x = 0; x < UnsmoothedFrame; ++x) {
        markWhite(x);
        markWhite(Width - 1 - x);
    }
}

} // namespace

} // namespace Edge
