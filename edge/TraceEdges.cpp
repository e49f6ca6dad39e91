#include "TraceEdges.h"

#include "EdgeBits.h"
#include "RowKernels.h"
#include "Thresholds.h"
#include "TraceFlags.h"
#include "TraceFront.h"

#include <bit>
#include <vector>

namespace {

// The trace flags of one pixel as the strong-pixel scan sees it: strong only
// inside the scanned rows and columns, qualifying wherever a trace can reach.
// Worked out without branches: magnitudes near the thresholds follow no
// pattern a branch predictor could learn.
std::uint8_t FlagsOf(std::int32_t code, float magnitude, bool scanned) {
    const int index = CodeIndex(code);
    const bool qualifies = (index >= 0) & (magnitude > static_cast<float>(LowerThreshold));
    const bool strong = qualifies & scanned & (magnitude > static_cast<float>(UpperThreshold));
    return static_cast<std::uint8_t>((qualifies ? index | QualifiesFlag : 0) |
                                     (strong ? StrongFlag : 0));
}

} // namespace

void TraceStrongPixels(const std::int32_t* const* DirectionPlane,
                       const float* const* MagnitudePlane, std::int32_t* const* EdgePlane,
                       int Height, int Width) {
    // Nothing is scanned in a picture this small.
    if (Height < 3 || Width < 3)
        return;
    const int words = TEdgeBits::RowWords(Width);
    const auto rowWords = static_cast<std::size_t>(words);
    std::vector<std::uint64_t> storage(TTraceFront::StorageWords(words) + 4 * rowWords);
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
                                 scannedRow && col >= 1 && col < Width - 1);
        EdgeRows::SplitFlags(flags.data(), words, front.FlagBits());
        front.Advance(marks);
        for (int w = 0; w < words; ++w) {
            for (std::uint64_t word = marks[0][w] | marks[1][w] | marks[2][w] | marks[3][w];
                 word != 0; word &= word - 1)
                EdgePlane[row][64 * w + std::countr_zero(word)] = 255;
        }
    }
}

void CleanUpEdges(std::int32_t* const* EdgePlane, int Height, int Width) {
    for (int y = 0; y < Height; ++y) {
        std::int32_t* row = EdgePlane[y];
        for (int x = 0; x < Width; ++x)
            row[x] = row[x] == 255 ? 255 : 0;
    }
}
