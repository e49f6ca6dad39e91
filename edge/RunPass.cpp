#include "RunPass.h"

#include "CleanUp.h"
#include "Definition.h"
#include "EdgeBits.h"
#include "KeyRows.h"
#include "PlaneArena.h"
#include "PrefetchRows.h"
#include "Rows.h"
#include "ShortCopy.h"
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

// The widest rows for which the short-row sweep and write-back beat the
// row-at-a-time ones. Measured on noise, the pass against the row-at-a-time
// one: 64 to 100 pixels wide 5 to 13 per cent less time, 129 to 160 1 to 3
// per cent less, 170 even, 192 and 256 2 to 3 per cent more.
constexpr int ShortRowWidth = 160;

// How far ahead the sweep asks for rows of the picture shorter than
// PrefetchedRowBytes.
constexpr std::size_t PrefetchDistance = 4096;
constexpr std::size_t PrefetchedRowBytes = 4096;

// How many rows of rowBytes bytes ahead that is; height, none, for longer rows.
int RowsToPrefetch(std::size_t rowBytes, int height) {
    if (rowBytes == 0 || rowBytes >= PrefetchedRowBytes)
        return height;
    return static_cast<int>((PrefetchDistance + rowBytes - 1) / rowBytes);
}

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

    // Rows up to ShortRowWidth pixels are swept a batch at a time and
    // written back eight pixels at a time from a table.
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
    // Short rows are written back from the planes' words themselves.
    std::size_t UnionWords() const noexcept {
        return ShortRows() ? 0 : static_cast<std::size_t>(RowWords);
    }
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
// the source's. Columns is the width when it is known here (pictures one or
// two pixels wide, a row each of their millions), 0 when not.
template <TChannels Channels, int EdgeBytes, int Columns>
void RunTrivialPass(const TSourceRows& source, const TEdgeRows& edges, int height, int width) {
    constexpr int step = BytesPerPixel(Channels);
    if constexpr (Columns > 0)
        width = Columns;
    // In locals: the byte stores could change the rows as far as the
    // compiler knows, which it would then read again.
    const std::ptrdiff_t sourceStride = source.Stride;
    const std::ptrdiff_t edgeStride = edges.Stride;
    const std::uint8_t* sourceRow = source.Row(0);
    std::uint8_t* edgeRow = edges.Row(0);
    for (int y = 0; y < height; ++y, sourceRow += sourceStride, edgeRow += edgeStride) {
        const std::uint8_t* pixel = sourceRow;
        std::uint8_t* edge = edgeRow;
        for (int x = 0; x < width; ++x, pixel += step, edge += EdgeBytes) {
            const std::uint8_t value = PixelLuminance<Channels>(pixel) == 255 ? 255 : 0;
            for (int b = 0; b < EdgeBytes; ++b)
                edge[b] = value;
        }
    }
}

template <TChannels Channels, int EdgeBytes>
void RunTrivialPass(const TSourceRows& source, const TEdgeRows& edges, int height, int width) {
    switch (width) {
    case 1:
        return RunTrivialPass<Channels, EdgeBytes, 1>(source, edges, height, width);
    case 2:
        return RunTrivialPass<Channels, EdgeBytes, 2>(source, edges, height, width);
    default:
        return RunTrivialPass<Channels, EdgeBytes, 0>(source, edges, height, width);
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

// The pixels of eight edge bits, Bytes bytes a pixel, for each value of the
// byte of bits.
template <int Bytes>
constexpr auto PixelsOfBitsTable() {
    std::array<std::array<std::uint8_t, 8 * Bytes>, 256> table{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int i = 0; i < 8 * Bytes; ++i)
            table[static_cast<std::size_t>(bits)][static_cast<std::size_t>(i)] =
                (bits >> (i / Bytes)) & 1 ? 255 : 0;
    }
    return table;
}

// Writes width pixels, Bytes bytes each, from the bits of a row, bit x of
// word x / 64 for pixel x, readable to the end of the word of the last: eight
// at a time from the table, each word shifted down by eight bits at a time.
template <int Bytes>
void WritePixelsOfBits(const std::uint64_t* bits, int width, std::uint8_t* out) {
    static constexpr auto pixelsOfBits = PixelsOfBitsTable<Bytes>();
    constexpr std::size_t eightBytes = pixelsOfBits[0].size();
    for (; width >= 64; width -= 64) {
        std::uint64_t word = *bits++;
        for (int i = 0; i < 8; ++i, word >>= 8, out += eightBytes)
            std::memcpy(out, pixelsOfBits[word & 0xFF].data(), eightBytes);
    }
    if (width == 0)
        return;
    std::uint64_t word = *bits;
    for (; width >= 8; width -= 8, word >>= 8, out += eightBytes)
        std::memcpy(out, pixelsOfBits[word & 0xFF].data(), eightBytes);
    // The last few pixels: the front of their eight.
    if (width > 0)
        CopyShort(out, pixelsOfBits[word & 0xFF].data(), static_cast<std::size_t>(Bytes * width));
}

// Writes the first 8 Eights + rest pixels, rest below 8, Bytes bytes each,
// from the bits of word: a row of up to 64 pixels, eight at a time from the
// table with moves of a size known here.
template <int Bytes, int... Eight>
void WriteEightsOfWord(std::uint64_t word, int rest, std::uint8_t* out,
                       std::integer_sequence<int, Eight...>) {
    static constexpr auto pixelsOfBits = PixelsOfBitsTable<Bytes>();
    constexpr std::size_t eightBytes = pixelsOfBits[0].size();
    constexpr int eights = sizeof...(Eight);
    (std::memcpy(out + eightBytes * Eight, pixelsOfBits[(word >> (8 * Eight)) & 0xFF].data(),
                 eightBytes),
     ...);
    if constexpr (eights < 8) {
        if (rest > 0)
            CopyShort(out + eightBytes * eights, pixelsOfBits[(word >> (8 * eights)) & 0xFF].data(),
                      static_cast<std::size_t>(Bytes * rest));
    }
}

// Calls writeRow(out, pixels) for each row of up to 64 pixels from row first
// on, a row that starts a word, out its first byte and pixels the union of
// its four codes' bits, a word of edge bits, one row or a few, at a time. The
// rows are stepped through in locals: the byte stores could change edges as
// far as the compiler knows, which it would then read again. Pitch, when not
// 0, is the rows' pitch, and the rows of whole words are stepped through with
// their shifts known here.
template <int Pitch = 0, typename TWriteRow>
void ForEachShortRow(const TEdgeBits& bits, const TEdgeRows& edges, int first, int height,
                     int width, TWriteRow writeRow) {
    const std::ptrdiff_t stride = edges.Stride;
    std::uint8_t* out = edges.Row(first);
    const int pitch = TEdgeBits::RowPitch(width);
    const int rowsOfWord = 64 / pitch;
    const std::uint64_t row = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    int top = first;
    if constexpr (Pitch > 0) {
        for (; top + 64 / Pitch <= height; top += 64 / Pitch) {
            const std::uint64_t word = bits.UnionOfShortRows(top);
            for (int k = 0; k < 64 / Pitch; ++k, out += stride)
                writeRow(out, (word >> (k * Pitch)) & row);
        }
    }
    for (; top < height; top += rowsOfWord) {
        const std::uint64_t word = bits.UnionOfShortRows(top);
        const int rows = std::min(height - top, rowsOfWord);
        for (int k = 0; k < rows; ++k, out += stride)
            writeRow(out, (word >> (k * pitch)) & row);
    }
}

// Rows of up to 64 pixels that lie one after another, each span
// (TEdgeRows::RowSpan) right after the one before in memory, are written a
// word of edge bits at a time, 1 to 16 rows, by vectors
// (Rows::WriteBackRowBlocks): a map from each byte of the word's rows in
// memory to the bit it takes its value from. Returns the rows written, those
// of the words the rows fill, or 0.
template <int Bytes>
int WriteBackRowBlocks(const TEdgeBits& bits, const TEdgeRows& edges, int height, int width) {
    const int pitch = TEdgeBits::RowPitch(width);
    const std::size_t span = edges.RowSpan;
    const auto stride = edges.Stride;
    if (width > 64 || pitch < 4 || span < static_cast<std::size_t>(Bytes * width) ||
        static_cast<std::size_t>(stride < 0 ? -stride : stride) != span)
        return 0;
    const int rowsOfWord = 64 / pitch;
    Rows::TRowBlockMap map;
    map.Bytes = static_cast<int>(span) * rowsOfWord;
    if (map.Bytes > Rows::TRowBlockMap::MaxBytes || map.Bytes % 16 != 0)
        return 0;
    const auto rowSpan = static_cast<int>(span);
    for (int j = 0; j < map.Bytes; ++j) {
        // The rows of a word lie upwards in memory, or downwards where each
        // row lies below the one before.
        const int row = stride > 0 ? j / rowSpan : rowsOfWord - 1 - j / rowSpan;
        const int at = j % rowSpan;
        const int bit = row * pitch + at / Bytes;
        const bool pixel = at < Bytes * width;
        map.Byte[j] = static_cast<std::uint8_t>(pixel ? bit / 8 : 0);
        map.Mask[j] = static_cast<std::uint8_t>(pixel ? 1 << (bit % 8) : 0);
    }
    const std::uint64_t* const planes[4] = {bits.Row(0, 0).Word, bits.Row(1, 0).Word,
                                            bits.Row(2, 0).Word, bits.Row(3, 0).Word};
    const auto words = static_cast<std::size_t>(height / rowsOfWord);
    std::uint8_t* out = edges.Row(stride > 0 ? 0 : rowsOfWord - 1);
    if (!Rows::WriteBackRowBlocks(planes, words, map, out, rowsOfWord * stride))
        return 0;
    return static_cast<int>(words) * rowsOfWord;
}

// Rows of up to eight pixels from row first on, a row that starts a word,
// whose span (TEdgeRows::RowSpan) holds 4 * Quads bytes, Bytes * width of
// them the pixels', one of Quads from 1 to 2 * Bytes:
// each row's eight-pixel entry in the table is stored whole, one move or two
// of a constant size, the zeros of the pixels past the row's width (their
// bits are clear) going to the padding after it. Tells whether it wrote them.
template <int Bytes, std::size_t... Quads>
bool WriteBackRowsOfEight(const TEdgeBits& bits, const TEdgeRows& edges, int first, int height,
                          int width, std::index_sequence<Quads...>) {
    static constexpr auto pixelsOfBits = PixelsOfBitsTable<Bytes>();
    const auto pixelBytes = static_cast<std::size_t>(Bytes * width);
    // The bytes of the span that whole moves of four fill from an entry.
    const std::size_t span =
        std::min(std::max(edges.RowSpan, pixelBytes), pixelsOfBits[0].size()) & ~std::size_t{3};
    if (width > 8 || span < pixelBytes)
        return false;
    const auto writeRows = [&]<std::size_t Span>() {
        const auto writeRow = [](std::uint8_t* out, std::uint64_t pixels) {
            std::memcpy(out, pixelsOfBits[pixels].data(), Span);
        };
        switch (TEdgeBits::RowPitch(width)) {
        case 4:
            ForEachShortRow<4>(bits, edges, first, height, width, writeRow);
            break;
        case 8:
            ForEachShortRow<8>(bits, edges, first, height, width, writeRow);
            break;
        default:
            ForEachShortRow(bits, edges, first, height, width, writeRow);
        }
        return true;
    };
    return ((span == 4 * (Quads + 1) && writeRows.template operator()<4 * (Quads + 1)>()) || ...);
}

// Rows of RowWords words of edge bits each, 65 to 64 RowWords pixels: each
// starts a word of its own, the rows of a plane one after another, so the
// union of a row is taken straight from the four planes' words.
template <int Bytes, int RowWords>
void WriteBackRowsOfWords(const TEdgeBits& bits, const TEdgeRows& edges, int height, int width) {
    const std::uint64_t* const planes[4] = {bits.Row(0, 0).Word, bits.Row(1, 0).Word,
                                            bits.Row(2, 0).Word, bits.Row(3, 0).Word};
    const std::ptrdiff_t stride = edges.Stride;
    std::uint8_t* out = edges.Row(0);
    std::size_t at = 0;
    for (int y = 0; y < height; ++y, at += RowWords, out += stride) {
        std::uint64_t row[RowWords];
        for (int w = 0; w < RowWords; ++w)
            row[w] = planes[0][at + w] | planes[1][at + w] | planes[2][at + w] | planes[3][at + w];
        WritePixelsOfBits<Bytes>(row, width, out);
    }
}

// Rows of up to 160 pixels: those that lie one after another, a word of edge
// bits at a time by vectors (WriteBackRowBlocks); the others, and the rows of
// a last word the rows do not fill, with the union of the four codes taken a
// word, one row or a few, at a time, or a row of a few words at a time, and
// their pixels written eight at a time from a table.
template <int Bytes>
void WriteBackShortRows(const TEdgeBits& bits, const TEdgeRows& edges, int height, int width) {
    const int first = WriteBackRowBlocks<Bytes>(bits, edges, height, width);
    if (first == height)
        return;
    if (WriteBackRowsOfEight<Bytes>(bits, edges, first, height, width,
                                    std::make_index_sequence<2 * Bytes>()))
        return;
    if (width <= 64) {
        const int rest = width % 8;
        const auto writeRows = [&]<int Eights>() {
            ForEachShortRow(bits, edges, first, height, width,
                            [rest](std::uint8_t* out, std::uint64_t pixels) {
                                WriteEightsOfWord<Bytes>(pixels, rest, out,
                                                         std::make_integer_sequence<int, Eights>());
                            });
        };
        WithValueAmong(width / 8, writeRows, std::integer_sequence<int, 1, 2, 3, 4, 5, 6, 7, 8>{});
        return;
    }
    if (width <= 128)
        WriteBackRowsOfWords<Bytes, 2>(bits, edges, height, width);
    else
        WriteBackRowsOfWords<Bytes, 3>(bits, edges, height, width);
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
    if (layout.ShortRows()) {
        if (edges.Bytes == TEdgeBytes::Bgr)
            WriteBackShortRows<3>(scratch.Edges, edges, height, width);
        else
            WriteBackShortRows<1>(scratch.Edges, edges, height, width);
        done("write-back");
        return;
    }
    const std::size_t edgeRowBytes =
        static_cast<std::size_t>(width) * (edges.Bytes == TEdgeBytes::Bgr ? 3 : 1);
    const int rowsAhead = RowsToPrefetch(edgeRowBytes, height);
    for (int y = 0; y < height; ++y) {
        if (y + rowsAhead < height)
            PrefetchRow<1>(edges.Row(y + rowsAhead), edgeRowBytes);
        scratch.Edges.Union(y, scratch.UnionRow);
        if (edges.Bytes == TEdgeBytes::Bgr)
            Rows::WriteBackBits(scratch.UnionRow, width, edges.Row(y));
        else
            Rows::WriteBackBytes(scratch.UnionRow, width, edges.Row(y));
    }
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
