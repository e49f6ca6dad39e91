#include "ShortRowSweep.h"

#include "PrefetchRows.h"
#include "Rows.h"
#include "ShortCopy.h"

#include <algorithm>
#include <cstring>

namespace Edge {

// A batch is about BatchPixels pixels. Each buffer of rows holds a batch and a
// few rows more: those before it that its first rows still read, and those
// after it that its last rows read.
struct TShortRowSweep::TSizes {
    static constexpr int BatchPixels = 1024;
    static constexpr int KeptRows = 8;

    TSizes(int height, int width) noexcept
        : Smooths(height > 2 * UnsmoothedFrame && width > 2 * UnsmoothedFrame),
          // A whole number of words of edge bits.
          BatchRows(RowsOfWord(width) * std::max(1, BatchPixels / width / RowsOfWord(width))),
          BufferRows(BatchRows + KeptRows),
          TraceBytes(sizeof(std::uint64_t) *
                     TTraceBatch::StorageWords(static_cast<std::size_t>(BatchRows) *
                                                   static_cast<std::size_t>(width),
                                               width)),
          // A batch's flags are read as whole words of 64 flags.
          FlagBytes(
              Round(static_cast<std::size_t>(BatchRows) * static_cast<std::size_t>(width) + 64)),
          KeyBytes(sizeof(std::uint16_t) * static_cast<std::size_t>(BatchRows) *
                   static_cast<std::size_t>(width)),
          GrayBytes(Smooths ? Round(static_cast<std::size_t>(BufferRows) *
                                    static_cast<std::size_t>(width))
                            : 0),
          // The last vector of a batch's gradients reads past its rows.
          SmoothBytes(Round(static_cast<std::size_t>(BufferRows) * static_cast<std::size_t>(width) +
                            Rows::GradientSlack)) {}

    // Rows of more than 64 pixels take whole words each.
    static int RowsOfWord(int width) noexcept {
        return std::max(1, 64 / TEdgeBits::RowPitch(width));
    }
    static std::size_t Round(std::size_t bytes) noexcept { return (bytes + 7) / 8 * 8; }
    std::size_t Total() const noexcept {
        return TraceBytes + FlagBytes + KeyBytes + GrayBytes + SmoothBytes;
    }

    bool Smooths;
    int BatchRows;
    int BufferRows;
    std::size_t TraceBytes;
    std::size_t FlagBytes;
    std::size_t KeyBytes;
    std::size_t GrayBytes;
    std::size_t SmoothBytes;
};

std::size_t TShortRowSweep::StorageBytes(int height, int width) noexcept {
    return TSizes(height, width).Total();
}

TShortRowSweep::TShortRowSweep(const TSweepPlanes& planes, void* storage) noexcept
    : TShortRowSweep(planes, storage, TSizes(planes.Height, planes.Width)) {}

TShortRowSweep::TShortRowSweep(const TSweepPlanes& planes, void* storage,
                               const TSizes& sizes) noexcept
    : Source(planes.Source), Height(planes.Height), Width(planes.Width), Smooths(sizes.Smooths),
      BatchRows(sizes.BatchRows), Keys(planes.Keys), Edges(planes.Edges),
      Batch(Width, static_cast<std::size_t>(BatchRows) * static_cast<std::size_t>(Width),
            static_cast<std::uint64_t*>(storage)) {
    auto* bytes = static_cast<std::uint8_t*>(storage) + sizes.TraceBytes;
    Flags = bytes;
    bytes += sizes.FlagBytes;
    BatchKeys = reinterpret_cast<std::uint16_t*>(bytes);
    bytes += sizes.KeyBytes;
    Gray = {bytes, sizes.BufferRows, 0};
    bytes += sizes.GrayBytes;
    Smooth = {bytes, sizes.BufferRows, 0};
    // Lanes past the rows read what lies there, so it is made defined once.
    std::memset(Flags, 0, sizes.FlagBytes + sizes.KeyBytes + sizes.GrayBytes + sizes.SmoothBytes);
}

void TShortRowSweep::TRowBuffer::MakeRoom(int keep, int end, int width) noexcept {
    if (end - Base <= Rows)
        return;
    std::memmove(Data, Row(keep, width),
                 static_cast<std::size_t>(Base + Rows - keep) * static_cast<std::size_t>(width));
    Base = keep;
}

// A batch's gradients read the smoothed rows from the one above it to the one
// below it, whose smoothing reads the luminance two rows further on.
void TShortRowSweep::Run(const TThresholds& thresholds) {
    for (int first = 0; first < Height; first += BatchRows) {
        const int end = std::min(Height, first + BatchRows);
        const int smoothEnd = std::min(Height, end + 1);
        Smooth.MakeRoom(std::max(first - 1, 0), smoothEnd, Width);
        if (Smooths) {
            const int luminanceEnd = std::min(Height, smoothEnd + 2);
            Gray.MakeRoom(std::max(SmoothDone - 2, 0), luminanceEnd, Width);
            LuminanceUpTo(luminanceEnd);
            SmoothUpTo(smoothEnd);
        } else {
            LuminanceUpTo(smoothEnd);
        }
        GradientsAndTrace(first, end, thresholds);
    }
}

void TShortRowSweep::LuminanceUpTo(int end) {
    const TRowBuffer& out = Smooths ? Gray : Smooth;
    // The rows of the next batch are asked for a batch ahead. Rows of under
    // two cache lines share lines, which the processor fetches well enough
    // unasked.
    const std::size_t rowBytes =
        static_cast<std::size_t>(BytesPerPixel(Source.Channels)) * static_cast<std::size_t>(Width);
    if (rowBytes >= 128) {
        for (int y = end; y < std::min(Height, 2 * end - LuminanceDone); ++y)
            PrefetchRow<0>(Source.Row(y), rowBytes);
    }
    if (LuminanceDone < end)
        Rows::Luminance(Source, LuminanceDone, end - LuminanceDone, Width,
                        out.Row(LuminanceDone, Width));
    LuminanceDone = end;
}

// Smoothing leaves the frame, two rows and columns deep, with its luminance.
void TShortRowSweep::SmoothUpTo(int end) {
    const int first = std::max(SmoothDone, 2);
    const int last = std::min(end, Height - 2);
    if (first < last) {
        const std::uint8_t* const rows[5] = {Gray.Row(first - 2, Width), Gray.Row(first - 1, Width),
                                             Gray.Row(first, Width), Gray.Row(first + 1, Width),
                                             Gray.Row(first + 2, Width)};
        Rows::Smooth(rows, (last - first) * Width, Smooth.Row(first, Width));
    }
    // Rows [lo, hi) are smoothed but for their frame columns; the others keep
    // their luminance whole.
    const int lo = std::min(std::max(SmoothDone, Smooths ? UnsmoothedFrame : end), end);
    const int hi = std::max(std::min(end, Smooths ? Height - UnsmoothedFrame : end), lo);
    const auto copyRows = [this](int from, int to) {
        if (from < to)
            std::memcpy(Smooth.Row(from, Width), Gray.Row(from, Width),
                        static_cast<std::size_t>(to - from) * static_cast<std::size_t>(Width));
    };
    copyRows(SmoothDone, lo);
    copyRows(hi, end);
    if (lo < hi) {
        // One row's last frame columns and the next row's first lie together:
        // a move of a constant size for each pair of rows.
        constexpr int frame = UnsmoothedFrame;
        const std::ptrdiff_t width = Width;
        const std::ptrdiff_t bytes = (hi - lo) * width;
        std::uint8_t* smooth = Smooth.Row(lo, Width);
        const std::uint8_t* gray = Gray.Row(lo, Width);
        std::memcpy(smooth, gray, frame);
        for (std::ptrdiff_t at = width - frame; at + 2 * frame <= bytes; at += width)
            std::memcpy(smooth + at, gray + at, 2 * frame);
        std::memcpy(smooth + bytes - frame, gray + bytes - frame, frame);
    }
    SmoothDone = end;
}

// The outermost ring holds magnitude 0 and code 0 and starts no trace.
void TShortRowSweep::GradientsAndTrace(int first, int end, const TThresholds& thresholds) {
    const int inside = std::max(first, 1);
    const int insideEnd = std::min(end, Height - 1);
    // The batch's keys and flags as one long row from row first on: the key
    // rows themselves when they lie one after another.
    const bool keysInPlace = Keys.Pitch == Width;
    std::uint16_t* const keys = keysInPlace ? Keys.Row(first) : BatchKeys;
    const auto rowStart = [this, first](int y) {
        return static_cast<std::size_t>(y - first) * static_cast<std::size_t>(Width);
    };
    if (inside < insideEnd) {
        const std::uint8_t* const rows[3] = {Smooth.Row(inside - 1, Width),
                                             Smooth.Row(inside, Width),
                                             Smooth.Row(inside + 1, Width)};
        Rows::GradientKeys(rows, (insideEnd - inside) * Width, keys + rowStart(inside),
                           Flags + rowStart(inside), thresholds);
    }
    for (const int y : {0, Height - 1}) {
        if (y >= first && y < end) {
            std::fill_n(keys + rowStart(y), Width, std::uint16_t{0});
            std::fill_n(Flags + rowStart(y), Width, std::uint8_t{0});
        }
    }
    FinishRows(keysInPlace ? nullptr : keys, Keys.Row(first), end - first);
    Batch.Trace(Flags, end - first);
    PutMarks(first, end - first);
    MarkWhite(first, end - first);
}

// Clears each row's ends, its flags and its keys where the row finally lies,
// copying the keys there from the batch's long row when from is not null
// (Copies, fixed for the loop), each row as WithShortRow chose for it. The
// loop keeps what it reads in locals: its byte stores could otherwise change
// any of the sweep's members, which would be read again each row.
template <int Columns, std::size_t Block, bool Copies>
void TShortRowSweep::FinishRowsOf(const std::uint16_t* from, std::uint16_t* row, int rows) const {
    const std::ptrdiff_t width = Columns > 0 ? Columns : Width;
    const std::ptrdiff_t pitch = Keys.Pitch;
    const auto keyBytes = sizeof(std::uint16_t) * static_cast<std::size_t>(width);
    std::uint8_t* flags = Flags;
    for (int k = 0; k < rows; ++k) {
        flags[0] = 0;
        flags[width - 1] = 0;
        if constexpr (Copies) {
            CopyRow<sizeof(std::uint16_t) * Columns, Block>(
                reinterpret_cast<std::uint8_t*>(row), reinterpret_cast<const std::uint8_t*>(from),
                keyBytes);
            from += width;
        }
        row[0] = 0;
        row[width - 1] = 0;
        flags += width;
        row += pitch;
    }
}
void TShortRowSweep::FinishRows(const std::uint16_t* from, std::uint16_t* row, int rows) const {
    const auto keyBytes = sizeof(std::uint16_t) * static_cast<std::size_t>(Width);
    WithShortRow(Width, keyBytes, [&]<int Columns, std::size_t Block>() {
        if (from != nullptr)
            FinishRowsOf<Columns, Block, true>(from, row, rows);
        else if constexpr (Block == 0)
            FinishRowsOf<Columns, 0, false>(from, row, rows);
        else
            FinishRowsOf<0, 0, false>(from, row, rows);
    });
}
// A batch starts at a row that starts a word of edge bits, so its rows of
// marks are spread to their pitch straight into their words.
void TShortRowSweep::PutMarks(int first, int rows) {
    const int pitch = TEdgeBits::RowPitch(Width);
    for (int k = 0; k < 4; ++k)
        Rows::SpreadRows(Batch.Marks(k), Width, pitch, rows, Edges.Row(k, first).Word);
}

// The clean-up (CleanUp.h).
void TShortRowSweep::MarkWhite(int first, int rows) {
    // Most batches have none.
    if (std::memchr(Smooth.Row(first, Width), 255,
                    static_cast<std::size_t>(rows) * static_cast<std::size_t>(Width)) == nullptr)
        return;
    for (int y = first; y < first + rows; ++y)
        MarkWhiteCells(Edges, y, Smooth.Row(y, Width),
                       Flags + static_cast<std::ptrdiff_t>(y - first) * Width, Width,
                       Unsmoothed(y));
}

} // namespace Edge
