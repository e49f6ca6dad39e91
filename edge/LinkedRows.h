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
    // For width 3 to 64 and height 1 on. The bits are read as they stand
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
    TRow Next(int row, int end) noexcept { return NextOfRows(*this, row, end); }
    // The planes with a linked pixel in the row.
    unsigned Planes(int row) noexcept { return PlanesOfRows(*this, row); }

private:
    // Next and Planes for rows 1 << Log bits apart, Log 2 to 6, so that
    // every shift and step is known; the constructor picks them for the
    // width.
    template <int Log>
    static TRow NextOf(TLinkedRows& rows, int row, int end) noexcept;
    template <int Log>
    static unsigned PlanesOf(TLinkedRows& rows, int row) noexcept;
    // Bits of a word of each plane that tell which of its rows hold linked
    // pixels: a set bit in a row for each row that does, a few more rows
    // that do not (where a line runs off one side of a row and on at the
    // other), never fewer. Kept as KeptWord's.
    template <int Log>
    void Linked(std::ptrdiff_t word) noexcept;
    // The same for the words near the planes' ends.
    template <int Log>
    void LinkedNearEnds(std::ptrdiff_t word) noexcept;
    // The planes with a bit of Kept in the row starting at bit shift.
    template <int Log>
    unsigned PlanesOfRow(int shift) const noexcept;

    // NextOf and PlanesOf for the picture's rows.
    TRow (*NextOfRows)(TLinkedRows&, int, int) noexcept;
    unsigned (*PlanesOfRows)(TLinkedRows&, int) noexcept;
    const std::uint64_t* Plane[4]; // each plane's first word
    std::ptrdiff_t LastWord;       // the word of the last row
    // The word Linked last read, its linked bits, and those of all planes
    // together.
    std::ptrdiff_t KeptWord = -1;
    std::uint64_t Kept[4] = {};
    std::uint64_t KeptAny = 0;
};

} // namespace Edge
