// Reading a row of edge bits 64 columns at a time from any column, as
// thinning's walks across the rows do (CrossRowWalks.h): bit k of a window
// from column first is column first + k, and columns outside the row read as
// 0. A row steps each of its groups of lines with up to four windows.
#pragma once

#include "EdgeBits.h"

#include <cstdint>

namespace Edge {

// Where the windows of a row's groups start, group g at column 64 g + offset:
// all at the same bit of a word, worked out once for the row.
struct TGroupWindows {
    int Word;  // the word of group 0's window
    int Shift; // its bit
    explicit TGroupWindows(int offset) noexcept : Word(offset >> 6), Shift(offset & 63) {}
};

// A row of up to RowWords words, copied between zero words: its windows need
// no bounds checks. Windows start from column -64 Pad on and end before column
// 64 (Words + Pad). The walks read windows starting at columns -127 to 64
// Words + 63 (a group whose lines have just left the picture) and, of the rows
// around, 2 columns beyond a group with columns in the row: Pad 2 holds them,
// 3 leaves a word to spare. One is kept from row to row, so that only the
// row's own words are written.
template <int RowWords>
class TPaddedRowWindow {
public:
    static constexpr int Words = RowWords;
    static constexpr int Pad = 3;

    // The Words words of a row from words on.
    void Read(const std::uint64_t* words) noexcept {
        for (int i = 0; i < Words; ++i)
            Padded[Pad + i] = words[i];
    }
    // Word i of the row, 0 to Words - 1.
    void Put(int i, std::uint64_t word) noexcept { Padded[Pad + i] = word; }
    std::uint64_t Word(int i) const noexcept { return Padded[Pad + i]; }
    // The window of a group of the row (TGroupWindows).
    std::uint64_t operator()(const TGroupWindows& at, int group) const noexcept {
        const int q = at.Word + group + Pad;
        return JoinWords(Padded[q], Padded[q + 1], at.Shift);
    }

private:
    std::uint64_t Padded[Words + 2 * Pad] = {};
};

} // namespace Edge
