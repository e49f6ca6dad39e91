/*
 * Runs the stages of an edge detection pass one at a time over whole planes, the row-wise ones by
 * handing each row to a shared loop. Tracing and thinning first recast the planes: tracing feeds a
 * byte of flags per pixel to a front that moves down the picture, thinning works on one bit per
 * pixel and direction code plus 16-bit keys. The stages share nothing but the planes, so the
 * caller has to keep their order; the clean-up, for one, must follow tracing, which only adds 255s
 * among the older values.
 */
#include "Standalone.h"

#include "Definition.h"
#include "EdgeBits.h"
#include "MagnitudeKey.h"
#include "Rows.h"
#include "ThinRuns.h"
#include "TraceFront.h"
#include "WriteBackRows.h"

#include <bit>
#include <vector>

namespace Edge::Standalone {
namespace {

// The trace flags of one pixel as the strong-pixel scan sees it: strong only
// inside the scanned rows and columns, qualifying wherever a trace can reach.
// Worked out without branches: magnitudes near the thresholds follow no
// pattern a branch predictor could learn.
std::uint8_t FlagsOf(std::int32_t code, float magnitude, bool scanned,
                     const TThresholds& thresholds) {
    const int index = CodeIndex(code);
    // The single & evaluates both sides, so no jump is needed. Both comparisons are strict: a
    // magnitude equal to a threshold does not pass it. Since strong builds on qualifies, a pixel
    // whose code is none of the four starts no trace, however large its magnitude.
    const bool qualifies = (index >= 0) & (magnitude > static_cast<float>(thresholds.Lower));
    const bool strong = qualifies & scanned & (magnitude > static_cast<float>(thresholds.Upper));
    return static_cast<std::uint8_t>((qualifies ? index | Rows::QualifiesFlag : 0) |
                                     (strong ? Rows::StrongFlag : 0));
}

} // namespace

// EdgePlane gets the luminance as well because smoothing later leaves its two outermost rows and
// columns alone, and the gradients read those cells.
void ComputeLuminance(const TBitmap& WorkBitmap, std::int32_t* const* GrayPlane,
                      std::int32_t* const* EdgePlane) {
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    for (int y = 0; y < Height; ++y)
        Rows::Luminance(WorkBitmap.ScanLine(y), Width, GrayPlane[y], EdgePlane[y]);
}

void SmoothLuminance(const std::int32_t* const* GrayPlane, std::int32_t* const* EdgePlane,
                     int Height, int Width) {
    // Each call gets the row addresses from two above row i. The bounds keep rows i - 2 to i + 2
    // inside the plane; below a Height of 5 nothing is smoothed.
    for (int i = 2; i < Height - 2; ++i)
        Rows::Smooth(GrayPlane + (i - 2), Width, EdgePlane[i]);
}

void ComputeGradients(const std::int32_t* const* EdgePlane, float* const* MagnitudePlane,
                      std::int32_t* const* DirectionPlane, int Height, int Width) {
    for (int i = 1; i < Height - 1; ++i)
        Rows::Gradient(EdgePlane + (i - 1), Width, MagnitudePlane[i], DirectionPlane[i], nullptr,
                       {});
}

void TraceStrongPixels(const std::int32_t* const* DirectionPlane,
                       const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                       int Height, int Width, const TThresholds& thresholds) {
    // Nothing is scanned in a picture this small.
    if (Height < 3 || Width < 3)
        return;
    const int words = TEdgeBits::WordsOfRow(Width);
    const auto rowWords = static_cast<std::size_t>(words);
    std::vector<std::uint64_t> storage(TTraceFront::StorageWords(words) + 4 * rowWords);
    // Whole words of 64 flags, so the last word is complete even where the picture ends inside it.
    // With Width 100 and two words a row, flags 100 to 127 stay 0 and neither qualify nor start a
    // trace.
    std::vector<std::uint8_t> flags(64 * rowWords);
    TTraceFront front(words, storage.data());
    std::uint64_t* const marks[4] = {
        storage.data() + TTraceFront::StorageWords(words),
        storage.data() + TTraceFront::StorageWords(words) + rowWords,
        storage.data() + TTraceFront::StorageWords(words) + 2 * rowWords,
        storage.data() + TTraceFront::StorageWords(words) + 3 * rowWords};
    for (int row = 0; row < Height; ++row) {
        const bool scannedRow = row >= 1 && row < Height - 1;
        for (int col = 0; col < Width; ++col)
            flags[col] = FlagsOf(DirectionPlane[row][col], MagnitudePlane[row][col],
                                 scannedRow && col >= 1 && col < Width - 1, thresholds);
        // The front carries open traces from row to row, so the rows must come in order from the
        // top. The outermost rows are fed too, though no trace starts there. The marks buffers
        // serve every row and have to be copied out before the next call.
        front.TraceRow(flags.data(), marks);
        for (int w = 0; w < words; ++w) {
            // EdgePlane does not record the direction, so the four rows of marks are merged. Each
            // turn takes the lowest set bit and then clears it: for w = 1, a word with bits 1 and
            // 3 set marks columns 65 and 67.
            for (std::uint64_t word = marks[0][w] | marks[1][w] | marks[2][w] | marks[3][w];
                 word != 0; word &= word - 1)
                EdgePlane[row][64 * w + std::countr_zero(word)] = 255;
        }
    }
}

void CleanUpEdges(std::int32_t* const* EdgePlane, int Height, int Width) {
    for (int y = 0; y < Height; ++y) {
        std::int32_t* row = EdgePlane[y];
        // Only an exact 255 survives; a leftover smoothed value such as 200 becomes 0.
        for (int x = 0; x < Width; ++x)
            row[x] = row[x] == 255 ? 255 : 0;
    }
}

std::vector<std::uint16_t> MagnitudeKeys(const float* const* MagnitudePlane, int Height,
                                         int Width) {
    const auto pitch = static_cast<std::size_t>(Width);
    // Widened before multiplying, so the cell count of a large picture does not overflow int. At
    // Width 10, the cell at row 2, column 3 has key 23.
    std::vector<std::uint16_t> keys(static_cast<std::size_t>(Height) * pitch);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            keys[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x)] =
                MagnitudeKey(MagnitudePlane[y][x]);
    return keys;
}

void SuppressParallelEdges(const std::int32_t* const* DirectionPlane,
                           const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                           int Height, int Width) {
    std::vector<std::uint64_t> words(TEdgeBits::TotalWords(Height, Width));
    const TEdgeBits edges(words.data(), Height, Width);
    // A 255 with a code that is none of the four is never visited and ends
    // every walk, like a 0; it needs no bit.
    for (int y = 0; y < Height; ++y) {
        const TBitRow rows[4] = {edges.Row(0, y), edges.Row(1, y), edges.Row(2, y),
                                 edges.Row(3, y)};
        for (int x = 0; x < Width; ++x) {
            // Without branches: which pixels hold 255 follows no pattern.
            const int index = CodeIndex(DirectionPlane[y][x]);
            const bool marked = (EdgePlane[y][x] == 255) & (index >= 0);
            // The mask keeps the subscript within 0 to 3 even for a negative index, and marked is
            // then false, so the value passed is 0. Column 70 goes to word 1, bit 6.
            rows[index & 3].Set(x / 64, static_cast<std::uint64_t>(marked) << (x % 64));
        }
    }
    // Any pixel may hold 255 with any magnitude here, up to
    // KeyedMagnitudeLimit.
    std::vector<std::uint64_t> starts(TEdgeBits::WordsOfPlane(Height, Width));
    const std::vector<std::uint16_t> keys = MagnitudeKeys(MagnitudePlane, Height, Width);
    // ThinRuns gets plain addresses and a view over words, so the three vectors must outlive the
    // call.
    ThinRuns({.Keys = keys.data(),
              .KeyPitch = Width,
              .EdgePlane = EdgePlane,
              .Height = Height,
              .Width = Width,
              .Edges = edges,
              .Positive = TPositiveArea::Nowhere(),
              .Starts = starts.data()});
}

// The size is taken from WorkBitmap, so EdgePlane needs at least as many rows and columns.
void WriteBackEdges(const std::int32_t* const* EdgePlane, TBitmap& WorkBitmap) {
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    for (int y = 0; y < Height; ++y)
        Rows::WriteBackValues(EdgePlane[y], Width, WorkBitmap.ScanLine(y));
}

} // namespace Edge::Standalone
