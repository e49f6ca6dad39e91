#include "RunPass.h"

#include "CleanUp.h"
#include "Definition.h"
#include "EdgeBits.h"
#include "KeyRows.h"
#include "PlaneArena.h"
#include "PrefetchRows.h"
#include "Rows.h"
#include "ShortRowSweep.h"
#include "SysUtils.h"
#include "ThinRuns.h"
#include "TraceFront.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Edge {
namespace {

// Smoothing reads five luminance rows, the gradients three smoothed ones.
constexpr int SmoothedRows = 2 * UnsmoothedFrame + 1;
constexpr int GradientRows = 3;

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
// bits. The rest is the edge bits and rows: the trace front, trace flags, one
// row of bits for the write-back and two rings of rows of bytes (every value
// in them lies in 0 to 255), luminance for smoothing and smoothed rows for the
// gradients, which run a few rows behind the luminance.
//
// Pictures of short rows have a sweep of their own (TShortRowSweep), which
// keeps its rows in the rest of the scratch block.
struct TLayout {
    TLayout(int height, int width) noexcept
        : Height(height), Width(width), RowWords(TEdgeBits::WordsOfRow(width)),
          Smooths(height > 2 * UnsmoothedFrame && width > 2 * UnsmoothedFrame),
          // Without smoothing the luminance is the smoothed row and is kept
          // until the gradients of the row below it are done. Each ring holds
          // a power of two of rows, so that row y lies in y & (rows - 1)
          // without a division.
          GrayRows(Smooths ? std::bit_ceil(unsigned{SmoothedRows}) : 0),
          EdgeRows(std::bit_ceil(
              static_cast<unsigned>(Smooths ? GradientRows : std::min(height, SmoothedRows)))),
          RingPitch((static_cast<std::size_t>(width) + Rows::GradientSlack + 63) / 64 * 64) {}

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
    // Thinning notes where runs start in a plane of bits of its own.
    std::size_t StartWords() const noexcept { return TEdgeBits::WordsOfPlane(Height, Width); }
    std::size_t FrontWords() const noexcept {
        return ShortRows() ? 0 : TTraceFront::StorageWords(RowWords);
    }
    // A row of flags is read as whole words of 64 flags.
    std::size_t FlagWords() const noexcept {
        return ShortRows() ? 0 : 8 * static_cast<std::size_t>(RowWords);
    }
    std::size_t UnionWords() const noexcept { return static_cast<std::size_t>(RowWords); }
    std::size_t ShortRowBytes() const noexcept {
        return ShortRows() ? TShortRowSweep::StorageBytes(Height, Width) : 0;
    }
    // The last vector of a row of gradients reads past it.
    std::size_t RingBytes() const noexcept {
        return ShortRows() ? 0 : RingPitch * (GrayRows + EdgeRows);
    }
    std::size_t ScratchBytes() const noexcept {
        return sizeof(std::uint64_t) *
                   (EdgeWords() + StartWords() + FrontWords() + FlagWords() + UnionWords()) +
               ShortRowBytes() + RingBytes();
    }

    int Height;
    int Width;
    int RowWords;
    bool Smooths;
    unsigned GrayRows;
    unsigned EdgeRows;
    std::size_t RingPitch;
};

// The parts of the scratch block.
struct TScratch {
    TScratch(const TLayout& layout, void* block) noexcept {
        auto* words = static_cast<std::uint64_t*>(block);
        Edges = TEdgeBits(words, layout.Height, layout.Width);
        words += layout.EdgeWords();
        Starts = words;
        words += layout.StartWords();
        FrontStorage = words;
        words += layout.FrontWords();
        Flags = reinterpret_cast<std::uint8_t*>(words);
        words += layout.FlagWords();
        UnionRow = words;
        words += layout.UnionWords();
        ShortRowStorage = words;
        GrayRing = reinterpret_cast<std::uint8_t*>(words) + layout.ShortRowBytes();
        EdgeRing = GrayRing + layout.RingPitch * layout.GrayRows;
    }

    TEdgeBits Edges;
    std::uint64_t* Starts;
    std::uint64_t* FrontStorage;
    std::uint8_t* Flags;
    std::uint64_t* UnionRow;
    void* ShortRowStorage;
    std::uint8_t* GrayRing;
    std::uint8_t* EdgeRing;
};

// Stages 1 to 4, one row at a time.
class TSweep {
public:
    TSweep(const TSourceRows& source, const TLayout& layout, const TScratch& scratch,
           const TKeyRows& keys) noexcept;

    void LuminanceRow(int y);
    void SmoothRow(int y);
    // Stages 3 and 4 of a row, once the smoothed row below it is done.
    void GradientAndTraceRow(int y, const TThresholds& thresholds);

private:
    void GradientRow(int y, const TThresholds& thresholds);
    void TraceRow(int y);
    bool Unsmoothed(int y) const noexcept {
        return y < UnsmoothedFrame || y >= Height - UnsmoothedFrame || !Layout.Smooths;
    }
    std::uint8_t* GrayRow(int y) const noexcept {
        return Scratch.GrayRing +
               Layout.RingPitch * (static_cast<unsigned>(y) & (Layout.GrayRows - 1));
    }
    // EdgePlane's row as smoothing leaves it.
    std::uint8_t* EdgeRow(int y) const noexcept {
        return Scratch.EdgeRing +
               Layout.RingPitch * (static_cast<unsigned>(y) & (Layout.EdgeRows - 1));
    }

    const TSourceRows Source;
    const TLayout& Layout;
    const TScratch& Scratch;
    const int Height;
    const int Width;
    const TKeyRows Keys;
    TTraceFront Front;
    // Rows of a few hundred pixels are asked for some kilobytes ahead, which
    // the processor does not do by itself for rows so short; longer rows are
    // left to it.
    const std::size_t RowBytes;
    const int RowsAhead;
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

    // Stages 1 to 4 go down the picture together, a few rows apart, so that
    // each row is worked on while it is still in the cache and only a ring of
    // rows is kept of the luminance and the smoothed picture: smoothing row
    // y - 2 needs the luminance of rows up to y, and the gradients of row
    // y - 3 need the smoothed rows up to y - 2.
    if (layout.ShortRows()) {
        TShortRowSweep(source, height, width, keyRows, scratch.Edges, scratch.ShortRowStorage)
            .Run(thresholds);
    } else {
        TSweep sweep(source, layout, scratch, keyRows);
        for (int y = 0; y < height + 3; ++y) {
            if (y < height)
                sweep.LuminanceRow(y); // 1. luminance
            if (const int s = y - 2; layout.Smooths && s >= 0 && s < height)
                sweep.SmoothRow(s); // 2. smoothing
            if (const int g = y - 3; g >= 0 && g < height)
                sweep.GradientAndTraceRow(g, thresholds); // 3. gradients, 4. tracing, clean-up
        }
    }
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
    Rows::WriteBackEdges(scratch.Edges, edges, 0, height, width, scratch.UnionRow);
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

namespace {

TSweep::TSweep(const TSourceRows& source, const TLayout& layout, const TScratch& scratch,
               const TKeyRows& keys) noexcept
    : Source(source), Layout(layout), Scratch(scratch), Height(layout.Height), Width(layout.Width),
      Keys(keys), Front(layout.RowWords, scratch.FrontStorage),
      RowBytes(static_cast<std::size_t>(BytesPerPixel(source.Channels)) *
               static_cast<std::size_t>(layout.Width)),
      RowsAhead(RowsToPrefetch(RowBytes, layout.Height)) {
    std::memset(Scratch.Flags, 0, sizeof(std::uint64_t) * layout.FlagWords());
}

// With smoothing, the luminance goes to its ring; without, it is the smoothed
// row itself.
void TSweep::LuminanceRow(int y) {
    if (y + RowsAhead < Height)
        PrefetchRow<0>(Source.Row(y + RowsAhead), RowBytes);
    Rows::Luminance(Source.Row(y), Source.Channels, Width,
                    Layout.Smooths ? GrayRow(y) : EdgeRow(y));
}

// Smoothing leaves the frame with its luminance.
void TSweep::SmoothRow(int y) {
    const std::uint8_t* gray = GrayRow(y);
    std::uint8_t* edge = EdgeRow(y);
    if (Unsmoothed(y)) {
        std::copy(gray, gray + Width, edge);
        return;
    }
    const std::uint8_t* const rows[SmoothedRows] = {GrayRow(y - 2), GrayRow(y - 1), gray,
                                                    GrayRow(y + 1), GrayRow(y + 2)};
    Rows::Smooth(rows, Width, edge);
    std::copy(gray, gray + UnsmoothedFrame, edge);
    std::copy(gray + Width - UnsmoothedFrame, gray + Width, edge + Width - UnsmoothedFrame);
}

void TSweep::GradientAndTraceRow(int y, const TThresholds& thresholds) {
    GradientRow(y, thresholds);
    TraceRow(y);
}

// The outermost ring holds magnitude 0 and code 0 and starts no trace.
void TSweep::GradientRow(int y, const TThresholds& thresholds) {
    std::uint16_t* keys = Keys.Row(y);
    std::uint8_t* flags = Scratch.Flags;
    if (y >= 1 && y < Height - 1) {
        const std::uint8_t* const rows[GradientRows] = {EdgeRow(y - 1), EdgeRow(y), EdgeRow(y + 1)};
        Rows::GradientKeys(rows, Width, keys, flags, thresholds);
    } else {
        std::fill(keys, keys + Width, std::uint16_t{0});
        std::fill(flags, flags + Width, std::uint8_t{0});
    }
    for (const int x : {0, Width - 1}) {
        keys[x] = 0;
        flags[x] = 0;
    }
}

// Tracing, then the clean-up (CleanUp.h).
void TSweep::TraceRow(int y) {
    const TEdgeBits& edges = Scratch.Edges;
    const std::uint8_t* flags = Scratch.Flags;
    // Rows of 64 pixels or more take whole words of edge bits.
    std::uint64_t* const marks[4] = {edges.Row(0, y).Word, edges.Row(1, y).Word,
                                     edges.Row(2, y).Word, edges.Row(3, y).Word};
    Front.TraceRow(flags, marks);
    MarkWhiteCells(edges, y, EdgeRow(y), flags, Width, Unsmoothed(y));
}

} // namespace

} // namespace Edge
