#include "RunPass.h"

#include "CleanUp.h"
#include "Definition.h"
#include "EdgeBits.h"
#include "KeyRows.h"
#include "PlaneArena.h"
#include "RowSweep.h"
#include "ShortRowSweep.h"
#include "SysUtils.h"
#include "ThinRuns.h"
#include "WriteBackRows.h"

#include <cstdint>

namespace Edge {
namespace {

// The widest rows the short-row sweep takes: rows of one word of edge bits.
// Rows of a few pixels cost the row-at-a-time sweep several times what a
// photograph's pixel does (bench/RESULTS.md); from a word up it is within a
// third of it.
constexpr int ShortRowWidth = 64;

// A block of a TPlaneMemory, given back when it goes.
class TBlock {
public:
    // Throws EOutOfMemory when memory has no room.
    // A block of no bytes takes nothing from memory.
    TBlock(TPlaneMemory& memory, std::size_t bytes)
        : Memory(memory), Data(bytes == 0 ? nullptr : memory.Allocate(bytes)) {
        if (Data == nullptr && bytes != 0)
            throw EOutOfMemory("Out of memory");
    }
    ~TBlock() { Release(); }
    TBlock(const TBlock&) = delete;
    TBlock& operator=(const TBlock&) = delete;

    void Release() noexcept {
        if (Data != nullptr)
            Memory.Release(Data);
        Data = nullptr;
    }

    TPlaneMemory& Memory;
    void* Data;
};

// Where every part of the pass lies in its two blocks. The keys of the
// magnitudes, Width to a row, are all that thinning reads besides the edge
// bits. The rest is the edge bits, the starts of the runs thinning notes, one
// row of bits for the write-back and what the sweep keeps of the rows.
struct TLayout {
    TLayout(int height, int width) noexcept : Height(height), Width(width) {}

    // Rows up to ShortRowWidth pixels are swept a batch at a time.
    bool ShortRows() const noexcept { return Width <= ShortRowWidth; }

    // Pictures without an inside row or column: nothing there is smoothed or
    // has a gradient, so a pixel ends up white exactly when it is white.
    bool Trivial() const noexcept { return Height < 3 || Width < 3; }

    std::size_t KeyBytes() const noexcept {
        return sizeof(std::uint16_t) * static_cast<std::size_t>(Height) *
               static_cast<std::size_t>(Width);
    }
    std::size_t EdgeWords() const noexcept { return TEdgeBits::TotalWords(Height, Width); }
    std::size_t StartWords() const noexcept { return TEdgeBits::WordsOfPlane(Height, Width); }
    std::size_t UnionWords() const noexcept {
        return static_cast<std::size_t>(TEdgeBits::WordsOfRow(Width));
    }
    std::size_t SweepBytes() const noexcept {
        return ShortRows() ? TShortRowSweep::StorageBytes(Height, Width)
                           : TRowSweep::StorageBytes(Height, Width);
    }
    std::size_t ScratchBytes() const noexcept {
        return sizeof(std::uint64_t) * (EdgeWords() + StartWords() + UnionWords()) + SweepBytes();
    }

    int Height;
    int Width;
};

// The parts of the scratch block.
struct TScratch {
    TScratch(const TLayout& layout, void* block) noexcept {
        auto* words = static_cast<std::uint64_t*>(block);
        Edges = TEdgeBits(words, layout.Height, layout.Width);
        words += layout.EdgeWords();
        Starts = words;
        words += layout.StartWords();
        UnionRow = words;
        words += layout.UnionWords();
        SweepStorage = words;
    }

    TEdgeBits Edges;
    std::uint64_t* Starts;
    std::uint64_t* UnionRow;
    void* SweepStorage;
};

// The luminance of a pixel of the given kind.
template <TChannels Channels>
std::int32_t PixelLuminance(const std::uint8_t* pixel) noexcept {
    if constexpr (Channels == TChannels::Bgr || Channels == TChannels::Bgrx)
        return Luminance(pixel[0], pixel[1], pixel[2]);
    else if constexpr (Channels == TChannels::Rgb || Channels == TChannels::Rgbx)
        return Luminance(pixel[2], pixel[1], pixel[0]);
    else
        return pixel[0];
}

// A picture with no inside: EdgePlane holds the luminance, tracing starts
// nowhere and thinning visits nothing, so the clean-up leaves 255 where the
// luminance is 255 and 0 elsewhere. Each pixel is read just before its edge is
// written, which no later pixel of its row lies under, so the edge rows may be
// the source's.
template <TChannels Channels, int EdgeBytes>
void RunTrivialPass(const TSourceRows& source, const TEdgeRows& edges, int height, int width) {
    constexpr int step = BytesPerPixel(Channels);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pixel = source.Row(y);
        std::uint8_t* edge = edges.Row(y);
        for (int x = 0; x < width; ++x, pixel += step, edge += EdgeBytes) {
            const std::uint8_t value = PixelLuminance<Channels>(pixel) == 255 ? 255 : 0;
            for (int b = 0; b < EdgeBytes; ++b)
                edge[b] = value;
        }
    }
}

template <TChannels Channels>
void RunTrivialPass(const TSourceRows& source, const TEdgeRows& edges, int height, int width) {
    if (edges.Bytes == TEdgeBytes::Bgr)
        RunTrivialPass<Channels, 3>(source, edges, height, width);
    else
        RunTrivialPass<Channels, 1>(source, edges, height, width);
}

void RunTrivialPass(const TSourceRows& source, const TEdgeRows& edges, int height, int width) {
    switch (source.Channels) {
    case TChannels::Bgr:
        return RunTrivialPass<TChannels::Bgr>(source, edges, height, width);
    case TChannels::Rgb:
        return RunTrivialPass<TChannels::Rgb>(source, edges, height, width);
    case TChannels::Bgrx:
        return RunTrivialPass<TChannels::Bgrx>(source, edges, height, width);
    case TChannels::Rgbx:
        return RunTrivialPass<TChannels::Rgbx>(source, edges, height, width);
    case TChannels::Grey:
        break;
    }
    RunTrivialPass<TChannels::Grey>(source, edges, height, width);
}

// The pass, keeping the keys in rows of the picture when keysInPicture is
// set (KeyRows.h): the source's rows are then the edge rows, 24-bit.
void Pass(const TSourceRows& source, const TEdgeRows& edges, int height, int width,
          TPlaneMemory& memory, const TThresholds& thresholds, TPassObserver* observer,
          bool keysInPicture) {
    const auto done = [observer](const char* part) {
        if (observer != nullptr)
            observer->StageDone(part);
    };
    if (height <= 0 || width <= 0)
        return;
    const TLayout layout(height, width);
    if (layout.Trivial()) {
        RunTrivialPass(source, edges, height, width);
        done("write-back");
        return;
    }
    TBlock keys(memory, keysInPicture ? 0 : layout.KeyBytes());
    TBlock block(memory, layout.ScratchBytes());
    const TScratch scratch(layout, block.Data);
    const TKeyRows keyRows = keysInPicture
                                 ? KeyRowsInPixels(edges)
                                 : TKeyRows{static_cast<std::uint16_t*>(keys.Data), width};

    // 1. luminance, 2. smoothing, 3. gradients, 4. tracing and clean-up, down
    // the picture together.
    const TSweepPlanes sweep{source, height, width, keyRows, scratch.Edges};
    if (layout.ShortRows())
        TShortRowSweep(sweep, scratch.SweepStorage).Run(thresholds);
    else
        TRowSweep(sweep, scratch.SweepStorage).Run(thresholds);
    done("sweep");

    // 5. Thinning, on the edge bits and the keys. Away from the unsmoothed
    // frame only tracing marks pixels, and only pixels above the lower
    // threshold, so every marked pixel there has a magnitude above 0.
    ThinRuns({.Keys = keyRows.Top,
              .KeyPitch = keyRows.Pitch,
              .EdgePlane = nullptr,
              .Height = height,
              .Width = width,
              .Edges = scratch.Edges,
              .Positive = TPositiveArea::Inside(UnsmoothedFrame, height, width),
              .Starts = scratch.Starts});
    keys.Release();
    done("suppress");

    // Write-back, one pass down the rows.
    WriteBackEdges(scratch.Edges, edges, 0, height, width, scratch.UnionRow);
    done("write-back");
}

} // namespace

void RunPass(const TSourceRows& source, const TEdgeRows& edges, int height, int width,
             TPlaneMemory& memory, const TThresholds& thresholds, TPassObserver* observer) {
    Pass(source, edges, height, width, memory, thresholds, observer, false);
}

void RunPass(TBitmap& picture, TPlaneMemory& memory, const TThresholds& thresholds,
             TPassObserver* observer) {
    const int height = picture.Height();
    const int width = picture.Width();
    if (height <= 0 || width <= 0)
        return;
    // The writable row gives the picture pixels of its own, should it share
    // them, before any is read. Each row lies RowStride bytes below the next.
    std::uint8_t* const top = picture.ScanLine(0);
    const std::ptrdiff_t stride = -picture.RowStride();
    // The picture's pixels are spent once read, and hold the keys as well.
    // The padding of the rows is the picture's own.
    Pass({top, stride, TChannels::Bgr},
         {top, stride, TEdgeBytes::Bgr, static_cast<std::size_t>(picture.RowStride())}, height,
         width, memory, thresholds, observer, true);
}

std::size_t PassArenaBytesInPlace(int height, int width) {
    const TLayout layout(height, width);
    if (height <= 0 || width <= 0 || layout.Trivial())
        return 0;
    return TPlaneArena::BlockSize(layout.ScratchBytes());
}

std::size_t PassArenaBytes(int height, int width) {
    const std::size_t scratch = PassArenaBytesInPlace(height, width);
    if (scratch == 0)
        return 0;
    return TPlaneArena::BlockSize(TLayout(height, width).KeyBytes()) + scratch;
}

} // namespace Edge
