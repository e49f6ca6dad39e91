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

int TLinkedRows::Next(int row, int end) const noexcept {
    while (row < end) {
        const std::ptrdiff_t bit = static_cast<std::ptrdiff_t>(row) << LogPitch;
        std::uint64_t linked = 0;
        for (int index = 0; index < 4; ++index)
            linked |= Linked(index, bit >> 6);
        // Rows from end on, whatever their bits, are clipped.
        if (const std::uint64_t rest = linked >> (bit & 63); rest != 0)
            return std::min(row + (std::countr_zero(rest) >> LogPitch), end);
        row += (64 - static_cast<int>(bit & 63)) >> LogPitch;
    }
    return end;
}

unsigned TLinkedRows::Planes(int row) const noexcept {
    const std::ptrdiff_t bit = static_cast<std::ptrdiff_t>(row) << LogPitch;
    unsigned planes = 0;
    for (int index = 0; index < 4; ++index) {
        if (((Linked(index, bit >> 6) >> (bit & 63)) & RowMask) != 0)
            planes |= 1u << index;
    }
    return planes;
}

// Bit c of the word lies a step before the next pixel on its line and after
// the one before. A line that leaves the row at one side comes back at the
// other, a row on, which only adds bits.
std::uint64_t TLinkedRows::Linked(int index, std::ptrdiff_t word) const noexcept {
    const std::uint64_t* plane = Plane[index];
    const std::uint64_t here = plane[word];
    if (here == 0)
        return 0;
    const TOffset ahead = Ahead[index];
    const TOffset behind = Behind[index];
    // A step is at most 65 bits: away from the plane's ends, the two words
    // either side can be read as they are.
    if (word >= 2 && word + 2 <= LastWord) {
        const auto from = [&](TOffset offset) {
            const std::uint64_t* at = plane + word + offset.Words;
            // Both shifts below 64, the second one in two.
            return (at[0] >> offset.Shift) | ((at[1] << 1) << (63 - offset.Shift));
        };
        return here & (from(ahead) | from(behind));
    }
    return here & (From(index, word + ahead.Words, ahead.Shift) |
                   From(index, word + behind.Words, behind.Shift));
}

std::uint64_t TLinkedRows::From(int index, std::ptrdiff_t word, int shift) const noexcept {
    const auto at = [&](std::ptrdiff_t i) {
        return i >= 0 && i <= LastWord ? Plane[index][i] : std::uint64_t{0};
    };
    return (at(word) >> shift) | ((at(word + 1) << 1) << (63 - shift));
}

} // namespace Edge
