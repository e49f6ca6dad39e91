#include "RowSweep.h"

#include "PrefetchRows.h"
#include "Rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Edge {
namespace {

// Smoothing reads five luminance rows, the gradients three smoothed ones.
constexpr int SmoothedRows = 2 * UnsmoothedFrame + 1;
constexpr int GradientRows = 3;

} // namespace

// Without smoothing the luminance is the smoothed row and is kept until the
// gradients of the row below it are done. Each ring holds a power of two of
// rows, so that row y lies in y & (rows - 1) without a division. A row of
// flags is read as whole words of 64 flags, and the last vector of a row of
// gradients reads past it.
TRowSweep::TSizes::TSizes(int height, int width) noexcept
    : FrontWords(TTraceFront::StorageWords(TEdgeBits::WordsOfRow(width))),
      FlagWords(8 * static_cast<std::size_t>(TEdgeBits::WordsOfRow(width))), GrayRows(0),
      EdgeRows(0),
      RingPitch((static_cast<std::size_t>(width) + Rows::GradientSlack + 63) / 64 * 64),
      Smooths(height > 2 * UnsmoothedFrame && width > 2 * UnsmoothedFrame) {
    GrayRows = Smooths ? std::bit_ceil(unsigned{SmoothedRows}) : 0;
    EdgeRows = std::bit_ceil(
        static_cast<unsigned>(Smooths ? GradientRows : std::min(height, SmoothedRows)));
}

TRowSweep::TRowSweep(const TSweepPlanes& planes, void* storage) noexcept
    : Planes(planes), Sizes(planes.Height, planes.Width),
      Front(TEdgeBits::WordsOfRow(planes.Width), static_cast<std::uint64_t*>(storage)),
      Flags(
          reinterpret_cast<std::uint8_t*>(static_cast<std::uint64_t*>(storage) + Sizes.FrontWords)),
      GrayRing(Flags + sizeof(std::uint64_t) * Sizes.FlagWords),
      EdgeRing(GrayRing + Sizes.RingPitch * Sizes.GrayRows),
      RowBytes(static_cast<std::size_t>(BytesPerPixel(planes.Source.Channels)) *
               static_cast<std::size_t>(planes.Width)),
      RowsAhead(RowsToPrefetch(RowBytes, planes.Height)) {
    std::memset(Flags, 0, sizeof(std::uint64_t) * Sizes.FlagWords);
}

// The gradients of rows First to End - 1 need the smoothed rows from First - 1
// to End, and those the luminance from First - 3 to End + 2.
void TRowSweep::RunBand(const TThresholds& thresholds, const TBand& band) {
    Band = band;
    const int height = Planes.Height;
    const int lumaEnd = std::min(height, band.End + 3);
    const int smoothFirst = std::max(0, band.First - 1);
    const int smoothEnd = std::min(height, band.End + 1);
    if (band.Shadow != nullptr)
        Front.StartShadow(Planes.Width);
    const auto words = static_cast<std::size_t>(TEdgeBits::WordsOfRow(Planes.Width));
    for (int y = std::max(0, band.First - 3); y < band.End + 3; ++y) {
        if (y < lumaEnd)
            LuminanceRow(y);
        if (const int s = y - 2; Sizes.Smooths && s >= smoothFirst && s < smoothEnd)
            SmoothRow(s);
        if (const int g = y - 3; g >= band.First && g < band.End) {
            GradientRow(g, thresholds);
            TraceRow(g);
            if (band.Shadow != nullptr && Front.Shadowing()) {
                const int row = band.Shadow->Rows++;
                for (int k = 1; k < 4; ++k)
                    for (std::size_t w = 0; w < words; ++w)
                        if (Front.Shadow(k)[w] != 0)
                            band.Shadow->Words.push_back(
                                {row, k, static_cast<int>(w), Front.Shadow(k)[w]});
            }
        }
    }
    if (band.Front != nullptr) {
        for (int k = 1; k < 4; ++k)
            std::copy(Front.Front(k), Front.Front(k) + words, band.Front + (k - 1) * words);
    }
    if (band.Shadow != nullptr && band.Shadow->Rows == band.End - band.First) {
        for (int k = 1; k < 4; ++k)
            band.Shadow->Last.insert(band.Shadow->Last.end(), Front.Shadow(k),
                                     Front.Shadow(k) + words);
    }
}

// With smoothing, the luminance goes to its ring; without, it is the smoothed
// row itself.
void TRowSweep::LuminanceRow(int y) {
    if (y + RowsAhead < Planes.Height)
        PrefetchRow<0>(Planes.Source.Row(y + RowsAhead), RowBytes);
    Rows::Luminance(SourceRow(y), Planes.Source.Channels, Planes.Width,
                    Sizes.Smooths ? GrayRow(y) : EdgeRow(y));
}

// Smoothing leaves the frame with its luminance.
void TRowSweep::SmoothRow(int y) {
    const std::uint8_t* gray = GrayRow(y);
    std::uint8_t* edge = EdgeRow(y);
    if (Unsmoothed(y)) {
        std::copy(gray, gray + Planes.Width, edge);
        return;
    }
    const std::uint8_t* const rows[SmoothedRows] = {GrayRow(y - 2), GrayRow(y - 1), gray,
                                                    GrayRow(y + 1), GrayRow(y + 2)};
    Rows::Smooth(rows, Planes.Width, edge);
    std::copy(gray, gray + UnsmoothedFrame, edge);
    std::copy(gray + Planes.Width - UnsmoothedFrame, gray + Planes.Width,
              edge + Planes.Width - UnsmoothedFrame);
}

// The outermost ring holds magnitude 0 and code 0 and starts no trace.
void TRowSweep::GradientRow(int y, const TThresholds& thresholds) {
    std::uint16_t* keys = Planes.Keys.Row(y);
    std::uint8_t* flags = Flags;
    if (y >= 1 && y < Planes.Height - 1) {
        const std::uint8_t* const rows[GradientRows] = {EdgeRow(y - 1), EdgeRow(y), EdgeRow(y + 1)};
        Rows::GradientKeys(rows, Planes.Width, keys, flags, thresholds);
    } else {
        std::fill(keys, keys + Planes.Width, std::uint16_t{0});
        std::fill(flags, flags + Planes.Width, std::uint8_t{0});
    }
    for (const int x : {0, Planes.Width - 1}) {
        keys[x] = 0;
        flags[x] = 0;
    }
}

// Tracing, then the clean-up (CleanUp.h).
void TRowSweep::TraceRow(int y) {
    const TEdgeBits& edges = Planes.Edges;
    const std::uint8_t* flags = Flags;
    // Rows of 64 pixels or more take whole words of edge bits.
    std::uint64_t* const marks[4] = {edges.Row(0, y).Word, edges.Row(1, y).Word,
                                     edges.Row(2, y).Word, edges.Row(3, y).Word};
    Front.TraceRow(flags, marks);
    MarkWhiteCells(edges, y, EdgeRow(y), flags, Planes.Width, Unsmoothed(y));
}

} // namespace Edge
