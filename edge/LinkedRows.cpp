#include "LinkedRows.h"

#include "Definition.h"

#include <algorithm>
#include <bit>

namespace Edge {

TLinkedRows::TLinkedRows(const TEdgeBits& edges, int height, int width) noexcept {
    const int pitch = TEdgeBits::RowPitch(width);
    // A plane is a run of bits from its first row, row y at y * pitch.
    for (int index = 0; index < 4; ++index) {
        Plane[index] = edges.Row(index, 0).Word;
        const TStep step = SuppressionSteps[static_cast<std::size_t>(index)];
        const std::ptrdiff_t bits = static_cast<std::ptrdiff_t>(step.Row) * pitch + step.Col;
        Ahead[index] = {bits >> 6, static_cast<int>(bits & 63)};
        Behind[index] = {-bits >> 6, static_cast<int>(-bits & 63)};
    }
    LastWord = edges.Row(0, height - 1).Word - Plane[0];
    LogPitch = std::countr_zero(static_cast<unsigned>(pitch));
    RowMask = pitch == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << pitch) - 1;
}

TLinkedRows::TRow TLinkedRows::Next(int row, int end) noexcept {
    while (row < end) {
        const std::ptrdiff_t bit = static_cast<std::ptrdiff_t>(row) << LogPitch;
        const int shift = static_cast<int>(bit & 63);
        if (bit >> 6 != KeptWord)
            Linked(bit >> 6);
        // Rows from end on, whatever their bits, are clipped.
        if (const std::uint64_t rest = (Kept[0] | Kept[1] | Kept[2] | Kept[3]) >> shift;
            rest != 0) {
            const int found = row + (std::countr_zero(rest) >> LogPitch);
            if (found >= end)
                break;
            return {found, PlanesOfRow(Kept, shift + ((found - row) << LogPitch))};
        }
        row += (64 - shift) >> LogPitch;
    }
    return {end, 0};
}

unsigned TLinkedRows::Planes(int row) noexcept {
    const std::ptrdiff_t bit = static_cast<std::ptrdiff_t>(row) << LogPitch;
    if (bit >> 6 != KeptWord)
        Linked(bit >> 6);
    return PlanesOfRow(Kept, static_cast<int>(bit & 63));
}

unsigned TLinkedRows::PlanesOfRow(const std::uint64_t (&linked)[4], int shift) const noexcept {
    unsigned planes = 0;
    for (int index = 0; index < 4; ++index)
        planes |= static_cast<unsigned>(((linked[index] >> shift) & RowMask) != 0) << index;
    return planes;
}

// Bit c of the word lies a step before the next pixel on its line and after
// the one before. A line that leaves the row at one side comes back at the
// other, a row on, and bits past the last row may hold anything: both only
// add bits.
void TLinkedRows::Linked(std::ptrdiff_t word) noexcept {
    KeptWord = word;
    // A step is at most 65 bits: away from the plane's ends, the two words
    // either side can be read as they are.
    if (word >= 2 && word + 2 <= LastWord) {
        for (int index = 0; index < 4; ++index) {
            const std::uint64_t* here = Plane[index] + word;
            const auto from = [&](TOffset offset) {
                const std::uint64_t* at = here + offset.Words;
                return JoinWords(at[0], at[1], offset.Shift);
            };
            Kept[index] = here[0] & (from(Ahead[index]) | from(Behind[index]));
        }
        return;
    }
    for (int index = 0; index < 4; ++index) {
        const TOffset ahead = Ahead[index];
        const TOffset behind = Behind[index];
        Kept[index] = Plane[index][word] & (From(index, word + ahead.Words, ahead.Shift) |
                                            From(index, word + behind.Words, behind.Shift));
    }
}

std::uint64_t TLinkedRows::From(int index, std::ptrdiff_t word, int shift) const noexcept {
    const auto at = [&](std::ptrdiff_t i) {
        return i >= 0 && i <= LastWord ? Plane[index][i] : std::uint64_t{0};
    };
    return JoinWords(at(word), at(word + 1), shift);
}

} // namespace Edge
