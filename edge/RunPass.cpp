#include "RunPass.h"

#include "Arrivals.h"
#include "CleanUp.h"
#include "Definition.h"
#include "EdgeBits.h"
#include "KeyRows.h"
#include "PassThreads.h"
#include "PlaneArena.h"
#include "RowSweep.h"
#include "ShortRowSweep.h"
#include "SysUtils.h"
#include "ThinRuns.h"
#include "TraceFront.h"
#include "WriteBackRows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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
//
// A pass on several threads cuts the picture into bands of rows, each swept
// on its own (TRowSweep::TBand), with a sweep's storage, the front of its last
// row, a row of bits for the write-back and, when the keys go into the
// picture's rows, a copy of the source rows around its first row of its own.
struct TLayout {
    TLayout(int height, int width, int bands = 1, bool keysInPicture = false) noexcept
        : Height(height), Width(width), Bands(bands), Halos(bands > 1 && keysInPicture) {}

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
    // The front of a band's last row, for codes of index 1 to 3.
    std::size_t FrontWords() const noexcept { return 3 * UnionWords(); }
    // Rows of source pixels around a band's first row, as many on each side
    // as the sweep reads beyond a band; four bytes a pixel at most.
    static constexpr int HaloRows = 6;
    std::size_t HaloBytes() const noexcept { return Halos ? HaloRows * RowBytes() : 0; }
    std::size_t RowBytes() const noexcept {
        return (4 * static_cast<std::size_t>(Width) + 63) / 64 * 64;
    }
    std::size_t BandBytes() const noexcept {
        return sizeof(std::uint64_t) * (UnionWords() + (Bands > 1 ? FrontWords() : 0)) +
               (SweepBytes() + 63) / 64 * 64 + HaloBytes();
    }
    std::size_t ScratchBytes() const noexcept {
        return sizeof(std::uint64_t) * (EdgeWords() + StartWords()) +
               static_cast<std::size_t>(Bands) * BandBytes();
    }

    // Band b holds rows First(b) to First(b + 1) - 1.
    int First(int band) const noexcept {
        return static_cast<int>(static_cast<long long>(Height) * band / Bands);
    }

    int Height;
    int Width;
    int Bands;
    // Whether the bands read copies of the source rows around their first
    // rows: only where the keys go into the picture's rows, which each band
    // writes as it goes. A source of its own the pass only reads.
    bool Halos;
};

// The parts of the scratch block.
struct TScratch {
    TScratch(const TLayout& layout, void* block) noexcept : Layout(layout) {
        auto* words = static_cast<std::uint64_t*>(block);
        Edges = TEdgeBits(words, layout.Height, layout.Width);
        words += layout.EdgeWords();
        Starts = words;
        words += layout.StartWords();
        Bands = reinterpret_cast<std::uint8_t*>(words);
    }

    std::uint8_t* Band(int band) const noexcept {
        return Bands + static_cast<std::size_t>(band) * Layout.BandBytes();
    }
    std::uint64_t* UnionRow(int band) const noexcept {
        return reinterpret_cast<std::uint64_t*>(Band(band));
    }
    std::uint64_t* Front(int band) const noexcept { return UnionRow(band) + Layout.UnionWords(); }
    void* SweepStorage(int band) const noexcept {
        return Front(band) + (Layout.Bands > 1 ? Layout.FrontWords() : 0);
    }
    std::uint8_t* Halo(int band) const noexcept {
        return static_cast<std::uint8_t*>(SweepStorage(band)) +
               (Layout.SweepBytes() + 63) / 64 * 64;
    }

    const TLayout& Layout;
    TEdgeBits Edges;
    std::uint64_t* Starts;
    std::uint8_t* Bands;
};

TLayout LayoutOf(int height, int width, const TThreading& threading, bool keysInPicture) {
    return {height, width, width <= ShortRowWidth ? 1 : BandsOf(height, width, threading),
            keysInPicture};
}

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

// Copies of the source rows around the first row of each band but the first,
// which two bands read (TRowSweep::TBand), taken before any band starts.
void CopyHalos(const TLayout& layout, const TScratch& scratch, const TSourceRows& source,
               TPassThreads& threads) {
    if (!layout.Halos)
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(BytesPerPixel(source.Channels)) *
                                 static_cast<std::size_t>(layout.Width);
    threads.ForEach(layout.Bands - 1, [&](int boundary) {
        const int first = layout.First(boundary + 1);
        for (int y = std::max(0, first - 3); y < std::min(layout.Height, first + 3); ++y)
            std::memcpy(scratch.Halo(boundary + 1) +
                            static_cast<std::size_t>(y - (first - 3)) * layout.RowBytes(),
                        source.Row(y), rowBytes);
    });
}

// Stages 1 to 4 of one band; rows of a few pixels are one band, swept a batch
// of rows at a time.
void SweepBand(const TLayout& layout, const TScratch& scratch, const TSweepPlanes& sweep,
               const TThresholds& thresholds, int band, std::vector<TShadow>& shadows) {
    if (layout.ShortRows()) {
        TShortRowSweep(sweep, scratch.SweepStorage(band)).Run(thresholds);
        return;
    }
    const bool last = band + 1 == layout.Bands;
    TRowSweep(sweep, scratch.SweepStorage(band))
        .RunBand(thresholds,
                 {layout.First(band), layout.First(band + 1),
                  band > 0 && layout.Halos ? scratch.Halo(band) : nullptr,
                  last || !layout.Halos ? nullptr : scratch.Halo(band + 1) + 3 * layout.RowBytes(),
                  layout.RowBytes(), layout.Bands > 1 ? scratch.Front(band) : nullptr,
                  band > 0 ? &shadows[static_cast<std::size_t>(band)] : nullptr});
}

// The pass, keeping the keys in rows of the picture when keysInPicture is
// set (KeyRows.h): the source's rows are then the edge rows, 24-bit.
void Pass(const TSourceRows& source, const TEdgeRows& edges, int height, int width,
          TPlaneMemory& memory, const TThresholds& thresholds, TPassObserver* observer,
          bool keysInPicture, const TThreading& threading) {
    const auto done = [observer](const char* part) {
        if (observer != nullptr)
            observer->StageDone(part);
    };
    if (height <= 0 || width <= 0)
        return;
    if (TLayout(height, width).Trivial()) {
        RunTrivialPass(source, edges, height, width);
        done("write-back");
        return;
    }
    const TLayout layout = LayoutOf(height, width, threading, keysInPicture);
    // A pass on one band asks nothing of the pool.
    TPassThreads threads(layout.Bands > 1 ? ThreadsAsked(threading) : 1);
    TBlock keys(memory, keysInPicture ? 0 : layout.KeyBytes());
    TBlock block(memory, layout.ScratchBytes());
    const TScratch scratch(layout, block.Data);
    const TKeyRows keyRows = keysInPicture
                                 ? KeyRowsInPixels(edges)
                                 : TKeyRows{static_cast<std::uint16_t*>(keys.Data), width};

    const TSweepPlanes sweep{source, height, width, keyRows, scratch.Edges};
    // Away from the unsmoothed frame only tracing marks pixels, and only
    // pixels above the lower threshold, so every marked pixel there has a
    // magnitude above 0.
    const TThinningPlanes thinning{.Keys = keyRows.Top,
                                   .KeyPitch = keyRows.Pitch,
                                   .EdgePlane = nullptr,
                                   .Height = height,
                                   .Width = width,
                                   .Edges = scratch.Edges,
                                   .Positive =
                                       TPositiveArea::Inside(UnsmoothedFrame, height, width),
                                   .Starts = scratch.Starts};

    // 1. luminance, 2. smoothing, 3. gradients, 4. tracing and clean-up, down
    // each band of rows together, the bands side by side; then what arrives
    // into each band from above.
    CopyHalos(layout, scratch, source, threads);
    std::vector<TShadow> shadows(static_cast<std::size_t>(layout.Bands));
    threads.ForEach(layout.Bands, [&](int band) {
        SweepBand(layout, scratch, sweep, thresholds, band, shadows);
    });
    if (layout.Bands > 1) {
        std::vector<TBandTrace> traces;
        for (int band = 0; band < layout.Bands; ++band)
            traces.push_back({layout.First(band), layout.First(band + 1), scratch.Front(band),
                              band > 0 ? &shadows[static_cast<std::size_t>(band)] : nullptr});
        MarkArrivals(scratch.Edges, width, traces, nullptr, nullptr, threads);
    }
    done("sweep");

    // 5. Thinning, on the edge bits and the keys, once every start of a run is
    // found. It needs nothing of a band's own, so it takes the rows in pieces
    // finer than the bands: the edges of a picture lie unevenly, and threads
    // that finish first take on the pieces left.
    const int pieces = threads.Count() > 1 ? std::min(height, 8 * threads.Count()) : 1;
    const auto piece = [&](int i) {
        return static_cast<int>(static_cast<long long>(height) * i / pieces);
    };
    threads.ForEach(pieces, [&](int i) { FindRunStarts(thinning, piece(i), piece(i + 1)); });
    threads.ForEach(pieces, [&](int i) {
        ThinRunsStartingIn(thinning, piece(i), piece(i + 1), threads.Count() > 1);
    });
    keys.Release();
    done("suppress");

    // Write-back, down the rows of each band.
    threads.ForEach(layout.Bands, [&](int band) {
        WriteBackEdges(scratch.Edges, edges, layout.First(band), layout.First(band + 1), width,
                       scratch.UnionRow(band));
    });
    done("write-back");
}

} // namespace

void RunPass(const TSourceRows& source, const TEdgeRows& edges, int height, int width,
             TPlaneMemory& memory, const TThresholds& thresholds, TPassObserver* observer,
             const TThreading& threading) {
    Pass(source, edges, height, width, memory, thresholds, observer, false, threading);
}

void RunPass(TBitmap& picture, TPlaneMemory& memory, const TThresholds& thresholds,
             TPassObserver* observer, const TThreading& threading) {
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
         width, memory, thresholds, observer, true, threading);
}

std::size_t PassArenaBytesInPlace(int height, int width, const TThreading& threading) {
    if (height <= 0 || width <= 0 || TLayout(height, width).Trivial())
        return 0;
    return TPlaneArena::BlockSize(LayoutOf(height, width, threading, true).ScratchBytes());
}

std::size_t PassArenaBytes(int height, int width, const TThreading& threading) {
    if (height <= 0 || width <= 0 || TLayout(height, width).Trivial())
        return 0;
    const TLayout layout = LayoutOf(height, width, threading, false);
    return TPlaneArena::BlockSize(layout.KeyBytes()) +
           TPlaneArena::BlockSize(layout.ScratchBytes());
}

} // namespace Edge
