// Stage 4 for narrow pictures: hysteresis tracing over a batch of rows that
// lie one after another, Width apart, as one run of bits.
//
// As in TTraceFront, a pixel is marked when it qualifies for its code c and a
// trace arrives from its predecessor along c, which must qualify for c and be
// strong or marked itself. In a run of rows Width apart the predecessor of bit
// b lies a fixed distance back: 1 for code 0, Width + 1 for 45 (upper left),
// Width for 90 (above) and Width - 1 for 135 (upper right). So the pixels from
// which a trace goes on, G = strong | (qualifies & (G shifted by that
// distance)), are a carry chain along bits that distance apart, which a word
// resolves in a few shift steps however many rows it holds. From a distance
// of 64 on, a word's chain lies wholly in the words before it, so each word
// is done in one step from words already done. A chain that would
// wrap from one row's end to the next row's start runs into the outermost
// columns, which never qualify, so it stops there as the rows would have it.
#pragma once

#include "Rows.h"

#include <cstddef>
#include <cstdint>

namespace Edge {

class TTraceBatch {
public:
    // 64-bit words of storage for batches of up to pixels pixels, rows width
    // pixels wide.
    static std::size_t StorageWords(std::size_t pixels, int width) noexcept {
        return 16 * PlaneWords(pixels) + 3 * static_cast<std::size_t>(HistoryWords(width));
    }

    // Starts above the first row of a picture width pixels wide (3 or more),
    // where nothing arrives. storage holds StorageWords(pixels, width) words
    // for the largest batch, and outlives the tracer.
    TTraceBatch(int width, std::size_t pixels, std::uint64_t* storage) noexcept;

    // Works out the marks of the next rows rows from their trace flags
    // (Rows.h), which lie one after another, readable to the next multiple of
    // 64 and 0 on the rows' first and last columns, and moves down past them.
    // Marks(k) then holds the marks of the code of index k for the batch: row i
    // of the batch, column x at bit i * width + x.
    void Trace(const std::uint8_t* flags, int rows) noexcept;
    const std::uint64_t* Marks(int codeIndex) const noexcept { return MarkPlanes[codeIndex]; }

private:
    static std::size_t PlaneWords(std::size_t pixels) noexcept { return pixels / 64 + 2; }
    // Words before a word that the chains reach, Width + 1 bits back at most:
    // (Width + 1) / 64 words back, and the word before that unless the
    // distance is a whole number of words.
    static int HistoryWords(int width) noexcept { return width / 64 + 1; }
    // Bits from a pixel back to its predecessor along the code of index k.
    int Distance(int codeIndex) const noexcept;
    void ChainsWithinWords(int words, int first) noexcept;
    void ChainsAcrossWords(int words, int end) noexcept;
    void KeepHistory(int bits) noexcept;

    int Width;
    Rows::TFlagBits Flags;
    std::uint64_t* MarkPlanes[4];
    // For codes 45, 90 and 135: the pixels from which a trace goes on,
    // HistoryWords(Width) words ahead of the batch's first holding the bits
    // before it.
    std::uint64_t* Going[4];
};

} // namespace Edge
