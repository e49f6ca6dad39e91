// Which rows of a picture whose rows share words of edge bits (EdgeBits.h)
// hold linked pixels (ThinRuns.h) of which codes, told a word of rows at a
// time.
#pragma once

#include "EdgeBits.h"

#include <cstddef>
#include <cstdint>

namespace Edge {

class TLinkedRows {
public:
    // For width 1 to 64 and height 1 on. The bits are read as they stand
    // when asked.
    TLinkedRows(const TEdgeBits& edges, int height, int width) noexcept;

    // A row and the planes with a linked pixel in it, plane k as bit k.
    struct TRow {
        int Row;
        unsigned Planes;
    };
    // Both tell a row's linked pixels as its word of rows stood when this
    // last read it, where that word is the row's, rows being asked for in
    // order: thinning clears bits of the rows ahead of the one it visits and
    // only sets again, as a walk or a run ends, pixels it cleared itself
    // since, so every pixel linked now was linked then. A row visited for a
    // code with nothing linked in it changes nothing.
    //
    // The first row from row on, before end, with a linked pixel in any
    // plane; Row is end if there is none.
    TRow Next(int row, int end) noexcept;
    // The planes with a linked pixel in the row.
    unsigned Planes(int row) noexcept;

private:
    // The set bits of a word of each plane that are linked; a few that are
    // not may come too (where a line runs off one side of a row and on at
    // the other), never fewer. Kept as KeptWord's.
    void Linked(std::ptrdiff_t word) noexcept;
    // The planes with a bit of the row starting at bit shift of linked.
    unsigned PlanesOfRow(const std::uint64_t (&linked)[4], int shift) const noexcept;
    // 64 bits of a plane from bit shift of the given word on; words before
    // the first row's and after the last row's read as 0.
    std::uint64_t From(int index, std::ptrdiff_t word, int shift) const noexcept;

    // The bits from a pixel to the next on its line, and back, as words
    // and bits.
    struct TOffset {
        std::ptrdiff_t Words;
        int Shift;
    };

    const std::uint64_t* Plane[4]; // each plane's first word
    std::ptrdiff_t LastWord;       // the word of the last row
    int LogPitch;                  // bits from a row to the next, as a power of 2
    std::uint64_t RowMask;
    TOffset Ahead[4];
    TOffset Behind[4];
    // The word Linked last read, and its linked bits.
    std::ptrdiff_t KeptWord = -1;
    std::uint64_t Kept[4] = {};
};

} // namespace Edge
