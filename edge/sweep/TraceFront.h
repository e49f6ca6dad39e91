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
//
// A band of rows traced on its own, with nothing arriving from above, misses
// only what arrives from the rows above it: along each line of codes 45, 90
// and 135 the stretch of qualifying pixels from the band's first row down.
// The front can follow those stretches too, as a shadow that starts with
// every column arriving; what truly arrives is then found from the shadow
// alone once the rows above are done (Arriving).
#pragma once

#include "Rows.h"

#include <cstddef>
#include <cstdint>

namespace Edge {

class TTraceFront {
public:
    // 64-bit words of storage the front needs for rows of words words.
    static std::size_t StorageWords(int words) noexcept {
        return 20 * static_cast<std::size_t>(words);
    }

    // The pixels of a row that a trace of code index k (1 to 3) reaches from
    // the front of the row above, from, words words: from the upper left for
    // 45, from above for 90, from the upper right for 135. Word w of them.
    static std::uint64_t Arriving(int k, const std::uint64_t* from, int w, int words) noexcept {
        if (k == 1)
            return (from[w] << 1) | (w > 0 ? from[w - 1] >> 63 : 0);
        if (k == 2)
            return from[w];
        return (from[w] >> 1) | (w + 1 < words ? from[w + 1] << 63 : 0);
    }

    // Starts above the first row, where nothing arrives. storage holds
    // StorageWords(words) words and outlives the front.
    TTraceFront(int words, std::uint64_t* storage) noexcept;

    // Works out the marks of the next row from its trace flags (Rows.h,
    // words * 64 bytes), writes them to marks[k] (words words each) for the
    // code of index k, and moves down one row.
    void TraceRow(const std::uint8_t* flags, std::uint64_t* const* marks) noexcept;

    // From the next row on, also follows the shadow of the stretches that
    // arrive from above into the first width columns.
    void StartShadow(int width) noexcept;
    // Whether the shadow still reaches the row last traced, and there its
    // pixels of code index k (1 to 3).
    bool Shadowing() const noexcept { return ShadowAlive; }
    const std::uint64_t* Shadow(int k) const noexcept { return ShadowAbove[k]; }
    // The front of the row last traced, for code index k (1 to 3): its
    // strong and marked pixels.
    const std::uint64_t* Front(int k) const noexcept { return Above[k]; }

private:
    int Words;
    Rows::TFlagBits Flags;
    // Pixels of the row above from which a trace of code 45, 90 or 135 goes
    // on, and the same for the current row while it is worked out.
    std::uint64_t* Above[4];
    std::uint64_t* Current[4];
    std::uint64_t* ShadowAbove[4];
    std::uint64_t* ShadowCurrent[4];
    bool ShadowAlive = false;
};

} // namespace Edge
