// Stage 4 of the pass: hysteresis tracing as one pass over the rows, top to
// bottom.
//
// A trace of code c from a strong pixel marks the unbroken stretch of pixels
// qualifying for c that follows it along c's step, which never points up. So
// a pixel q is marked exactly when it qualifies for its code c and its
// predecessor q - step(c) qualifies for c too and is either strong or itself
// marked: what arrives at q depends only on q's predecessor, which lies in the
// same row for code 0 and in the row above for 45, 90 and 135. Keeping, per
// code, the pixels of the row above from which a trace goes on gives every
// mark of a row in one pass, however long the traces: the marks are those of
// the strong-pixel scan, in time linear in the pixels.
#pragma once

#include "Rows.h"

#include <cstddef>
#include <cstdint>

namespace Edge {

class TTraceFront {
public:
    // 64-bit words of storage the front needs for rows of words words.
    static std::size_t StorageWords(int words) noexcept {
        return 14 * static_cast<std::size_t>(words);
    }

    // Starts above the first row, where nothing arrives. storage holds
    // StorageWords(words) words and outlives the front.
    TTraceFront(int words, std::uint64_t* storage) noexcept;

    // Works out the marks of the next row from its trace flags (Rows.h,
    // words * 64 bytes), writes them to marks[k] (words words each) for the
    // code of index k, and moves down one row.
    void TraceRow(const std::uint8_t* flags, std::uint64_t* const* marks) noexcept;

private:
    int Words;
    Rows::TFlagBits Flags;
    // Pixels of the row above from which a trace of code 45, 90 or 135 goes
    // on, and the same for the current row while it is worked out.
    std::uint64_t* Above[4];
    std::uint64_t* Current[4];
};

} // namespace Edge
