#include "PassSweep.h"

#include "EdgeBits.h"
#include "PlaneArena.h"
#include "RowKernels.h"
#include "RunSuppression.h"
#include "SysUtils.h"
#include "TraceFlags.h"
#include "TraceFront.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Rows and columns along each side that smoothing leaves as they are.
constexpr int UnsmoothedFrame = 2;

// A block of memory for the length of the pass.
class TScratch {
public:
    TScratch(TPlaneMemory& memory, std::size_t bytes) : Memory(memory) {
        Block = memory.Allocate(bytes);
        if (Block == nullptr)
            throw EOutOfMemory("Out of memory");
    }
    ~TScratch() { Memory.Release(Block); }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;

    void* Get() const noexcept { return Block; }

private:
    TPlaneMemory& Memory;
    void* Block;
};

std::size_t FlagBytes(int Width) noexcept {
    return 64 * static_cast<std::size_t>(TEdgeBits::RowWords(Width));
}

// Edge bits, the trace front, one row of flags and one union row of bits.
std::size_t ScratchWords(int Height, int Width) noexcept {
    const int words = TEdgeBits::RowWords(Width);
    return TEdgeBits::TotalWords(Height, Width) + TTraceFront::StorageWords(words) +
           FlagBytes(Width) / sizeof(std::uint64_t) + static_cast<std::size_t>(words);
}

// Carves the scratch block into its parts.
struct TScratchLayout {
    TScratchLayout(std::uint64_t* block, int Height, int Width) noexcept
        : Edges{block, Height, TEdgeBits::RowWords(Width)},
          FrontStorage(block + TEdgeBits::TotalWords(Height, Width)),
          Flags(reinterpret_cast<std::uint8_t*>(FrontStorage +
                                                TTraceFront::StorageWords(Edges.WordsPerRow))),
          UnionRow(FrontStorage + TTraceFront::StorageWords(Edges.WordsPerRow) +
                   FlagBytes(Width) / sizeof(std::uint64_t)) {}

    TEdgeBits Edges;
    std::uint64_t* FrontStorage;
    std::uint8_t* Flags;
    std::uint64_t* UnionRow;
};

class TSweep {
public:
    TSweep(const TBitmap& WorkBitmap, const TPassPlanes& planes, const TScratchLayout& scratch)
        : Picture(WorkBitmap), Planes(planes), H(planes.Height), W(planes.Width),
          Edges(scratch.Edges), Front(Edges.WordsPerRow, scratch.FrontStorage),
          Flags(scratch.Flags), UnionRow(scratch.UnionRow) {
        std::memset(Flags, 0, FlagBytes(W));
    }

    // Rows go through the stages a few rows apart: smoothing row y - 2 needs
    // the luminance of row y, and gradients of row y - 3 need the smoothed row
    // y - 2. The marks go to the edge bits; EdgePlane takes them only after
    // suppression, in one pass down the rows rather than a store at every
    // pixel suppression clears.
    void Run() {
        for (int y = 0; y < H + 3; ++y) {
            if (y < H)
                LuminanceRow(y);
            if (const int s = y - 2; s >= 2 && s < H - 2)
                SmoothRow(s);
            if (const int g = y - 3; g >= 0 && g < H)
                GradientRow(g);
        }
    }

private:
    // EdgePlane needs the luminance only where smoothing leaves it: the
    // two-pixel frame, or everywhere in a picture too small to smooth.
    void LuminanceRow(int y) {
        std::int32_t* gray = Planes.GrayPlane[y];
        std::int32_t* edge = Planes.EdgePlane[y];
        if (y < 2 || y > H - 3 || W < 5) {
            EdgeRows::Luminance(Picture.ScanLine(y), W, gray, edge);
            return;
        }
        EdgeRows::Luminance(Picture.ScanLine(y), W, gray, nullptr);
        edge[0] = gray[0];
        edge[1] = gray[1];
        edge[W - 2] = gray[W - 2];
        edge[W - 1] = gray[W - 1];
    }

    void SmoothRow(int s) { EdgeRows::Smooth(Planes.GrayPlane + (s - 2), W, Planes.EdgePlane[s]); }

    void GradientRow(int g) {
        float* magnitude = Planes.MagnitudePlane[g];
        std::int32_t* direction = Planes.DirectionPlane[g];
        if (g >= 1 && g < H - 1 && W >= 3) {
            EdgeRows::Gradient(Planes.EdgePlane + (g - 1), W, magnitude, direction, Flags);
        } else {
            std::fill(magnitude, magnitude + W, 0.0f);
            std::fill(direction, direction + W, 0);
            std::fill(Flags, Flags + W, std::uint8_t{0});
        }
        // The outermost ring holds magnitude 0 and code 0 and starts no trace.
        magnitude[0] = 0.0f;
        direction[0] = 0;
        Flags[0] = 0;
        magnitude[W - 1] = 0.0f;
        direction[W - 1] = 0;
        Flags[W - 1] = 0;

        EdgeRows::SplitFlags(Flags, Edges.WordsPerRow, Front.FlagBits());
        std::uint64_t* const marks[4] = {Edges.Row(0, g), Edges.Row(1, g), Edges.Row(2, g),
                                         Edges.Row(3, g)};
        Front.Advance(marks);
        MarkWhiteFrame(g);
    }

    // The pixels that hold 255 before tracing: unsmoothed cells of pure white.
    // Smoothed cells never exceed 250, so only the two-pixel frame, or the
    // whole of a picture too small to smooth, needs looking at.
    void MarkWhiteFrame(int y) {
        const std::int32_t* edge = Planes.EdgePlane[y];
        const std::int32_t* direction = Planes.DirectionPlane[y];
        auto mark = [&](int x) {
            if (edge[x] == 255)
                Edges.Set(CodeIndex(direction[x]), y, x);
        };
        if (y < 2 || y > H - 3 || W < 5) {
            for (int x = 0; x < W; ++x)
                mark(x);
            return;
        }
        mark(0);
        mark(1);
        mark(W - 2);
        mark(W - 1);
    }

    const TBitmap& Picture;
    const TPassPlanes& Planes;
    const int H;
    const int W;
    TEdgeBits Edges;
    TTraceFront Front;
    std::uint8_t* Flags;
    std::uint64_t* UnionRow;
};

} // namespace

std::size_t PassArenaBytes(int Height, int Width) {
    const auto rows = static_cast<std::size_t>(Height);
    const std::size_t plane =
        TPlaneArena::BlockSize(rows * sizeof(void*)) +
        rows * TPlaneArena::BlockSize(static_cast<std::size_t>(Width) * sizeof(std::int32_t));
    return 4 * plane + TPlaneArena::BlockSize(ScratchWords(Height, Width) * sizeof(std::uint64_t));
}

void RunPassStages(TBitmap& WorkBitmap, const TPassPlanes& planes, TPlaneMemory& memory,
                   TPassObserver* observer) {
    auto done = [observer](const char* stage) {
        if (observer != nullptr)
            observer->StageDone(stage);
    };
    const int Height = planes.Height;
    const int Width = planes.Width;
    if (Height <= 0 || Width <= 0)
        return;
    TScratch scratch(memory, ScratchWords(Height, Width) * sizeof(std::uint64_t));
    const TScratchLayout layout(static_cast<std::uint64_t*>(scratch.Get()), Height, Width);
    TSweep(std::as_const(WorkBitmap), planes, layout).Run();
    done("sweep");
    // Away from the two-pixel frame only tracing marks pixels, and only
    // pixels above the lower threshold.
    SuppressMarkedRuns(planes.MagnitudePlane, nullptr, Height, Width, layout.Edges,
                       UnsmoothedFrame);
    done("suppress");
    for (int y = 0; y < Height; ++y) {
        layout.Edges.Union(y, layout.UnionRow);
        EdgeRows::ExpandBits(layout.UnionRow, Width, planes.EdgePlane[y]);
        EdgeRows::WriteBackBits(layout.UnionRow, Width, WorkBitmap.ScanLine(y));
    }
    done("write-back");
}
