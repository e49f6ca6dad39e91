#include "LinkedRows.h"

#include "Definition.h"

#include <algorithm>
#include <bit>

namespace Edge {

TLinkedRows::TLinkedRows(const TEdgeBits& edges, int height, int width) noexcept {
    const int pitch = TEdgeBits::RowPitch(width);
    // A plane is a run of bits from its first row, row y at y * pitch.
    for (int index = 0; index < 4; ++index) {
        Planes[index] = edges.Row(index, 0).Word;
        const TStep step = SuppressionSteps[static_cast<std::size_t>(index)];
        Steps[index] = static_cast<std::ptrdiff_t>(step.Row) * pitch + step.Col;
    }
    LastWord = edges.Row(0, height - 1).Word - Planes[0];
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

bool TLinkedRows::Holds(int index, int row) const noexcept {
    const std::ptrdiff_t bit = static_cast<std::ptrdiff_t>(row) << LogPitch;
    return ((Linked(index, bit >> 6) >> (bit & 63)) & RowMask) != 0;
}

std::uint64_t TLinkedRows::Linked(int index, std::ptrdiff_t word) const noexcept {
    const std::uint64_t here = Planes[index][word];
    if (here == 0)
        return 0;
    // Bit c of the word lies Steps bits before the next pixel on its line
    // and after the one before. A line that leaves the row at one side
    // comes back at the other, a row on, which only adds bits.
    const std::ptrdiff_t bit = 64 * word;
    return here & (From(index, bit + Steps[index]) | From(index, bit - Steps[index]));
}

std::uint64_t TLinkedRows::From(int index, std::ptrdiff_t bit) const noexcept {
    const std::uint64_t* plane = Planes[index];
    const auto word = [&](std::ptrdiff_t i) {
        return i >= 0 && i <= LastWord ? plane[i] : std::uint64_t{0};
    };
    const std::ptrdiff_t first = bit >> 6; // rounded down
    const int shift = static_cast<int>(bit & 63);
    if (shift == 0)
        return word(first);
    return (word(first) >> shift) | (word(first + 1) << (64 - shift));
}

} // namespace Edge
