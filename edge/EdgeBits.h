// A bit for every pixel that holds 255 in EdgePlane, one bit plane per
// direction code. Tracing sets them, thinning clears them and the write-back
// turns them into EdgePlane and the picture. Empty stretches are passed over a
// word at a time, and the walks of one code read only that code's plane: a set
// bit in it says both "255" and "this code".
//
// A plane is one run of bits, row y starting Pitch bits after row y - 1. A row
// of more than 64 pixels takes whole words; a narrower one takes the smallest
// power of two of bits that holds it, so that a word holds a whole number of
// rows and a row never straddles two words: a picture 3 pixels wide takes 4
// bits a row in each plane, not a word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Edge {

// The bits of one row of one plane, read and written a word at a time: word i
// holds columns 64 i to 64 i + 63, column c as bit c - 64 i. The row may share
// its word with other rows, so it is only changed through Set and Clear.
struct TBitRow {
    std::uint64_t* Word; // the word holding the row's first bit
    int Shift;           // where in it the row starts
    std::uint64_t Mask;  // the row's bits of its word, counted from Shift
    int Count;           // words of the row

    std::uint64_t operator[](int i) const noexcept { return (Word[i] >> Shift) & Mask; }
    // bits holds columns of the row only.
    void Set(int i, std::uint64_t bits) const noexcept { Word[i] |= bits << Shift; }
    void Clear(int i, std::uint64_t bits) const noexcept { Word[i] &= ~(bits << Shift); }
};

class TEdgeBits {
public:
    TEdgeBits() = default;
    // words holds TotalWords(height, width) words.
    TEdgeBits(std::uint64_t* words, int height, int width) noexcept
        : Words(words), Pitch(RowPitch(width)), RowWords(WordsOfRow(width)),
          PlaneWords(WordsOfPlane(height, width)),
          RowMask(Pitch >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << Pitch) - 1) {}

    // Words a row of width pixels spans: 1 for a row that shares its word.
    static int WordsOfRow(int width) noexcept { return (width + 63) / 64; }
    // Bits from a row to the next.
    static int RowPitch(int width) noexcept {
        if (width > 64)
            return 64 * WordsOfRow(width);
        int pitch = 1;
        while (pitch < width)
            pitch *= 2;
        return pitch;
    }
    // Words of all four planes.
    static std::size_t TotalWords(int height, int width) noexcept {
        return 4 * WordsOfPlane(height, width);
    }

    TBitRow Row(int codeIndex, int y) const noexcept { return RowAt(Address(codeIndex, y, 0)); }
    // The row whose first bit is bit, Address(codeIndex, y, 0).
    TBitRow RowAt(std::size_t bit) const noexcept {
        return {Words + bit / 64, static_cast<int>(bit % 64), RowMask, RowWords};
    }

    // Where the bit of a pixel lies, counted in bits from the first word. The
    // pixel one step further lies Step(rowStep, colStep) bits on.
    std::size_t Address(int codeIndex, int y, int x) const noexcept {
        return static_cast<std::size_t>(codeIndex) * 64 * PlaneWords +
               static_cast<std::size_t>(y) * static_cast<std::size_t>(Pitch) +
               static_cast<std::size_t>(x);
    }
    std::ptrdiff_t Step(int rowStep, int colStep) const noexcept {
        return static_cast<std::ptrdiff_t>(rowStep) * Pitch + colStep;
    }
    bool TestAt(std::size_t bit) const noexcept { return (Words[bit / 64] >> (bit % 64)) & 1; }

    // x is a column of the picture, never negative.
    bool Test(int codeIndex, int y, int x) const noexcept {
        return TestAt(Address(codeIndex, y, x));
    }
    void Set(int codeIndex, int y, int x) const noexcept {
        const std::size_t bit = Address(codeIndex, y, x);
        Words[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    void Clear(int codeIndex, int y, int x) const noexcept {
        const std::size_t bit = Address(codeIndex, y, x);
        Words[bit / 64] &= ~(std::uint64_t{1} << (bit % 64));
    }
    // The pixels of row y holding 255, whatever their code, into out.
    void Union(int y, std::uint64_t* out) const noexcept {
        const TBitRow a = Row(0, y);
        const TBitRow b = Row(1, y);
        const TBitRow c = Row(2, y);
        const TBitRow d = Row(3, y);
        for (int w = 0; w < RowWords; ++w)
            out[w] = a[w] | b[w] | c[w] | d[w];
    }

    // Words of one plane.
    static std::size_t WordsOfPlane(int height, int width) noexcept {
        return (static_cast<std::size_t>(height) * static_cast<std::size_t>(RowPitch(width)) + 63) /
               64;
    }

private:
    std::uint64_t* Words = nullptr;
    int Pitch = 0;
    int RowWords = 0;
    std::size_t PlaneWords = 0;
    std::uint64_t RowMask = 0;
};

// The bits from to to of a word, both clipped to 0 to 63; none when from is
// past to.
inline std::uint64_t BitRange(int from, int to) noexcept {
    from = from < 0 ? 0 : from;
    to = to > 63 ? 63 : to;
    if (from > to)
        return 0;
    const std::uint64_t upTo = to == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << to) - 1;
    return upTo & (~std::uint64_t{0} << from);
}

// The 64 bits of a run from bit shift (0 to 63) of lower on, the rest from
// upper, the word after it. Shifting upper by 1 and then by 63 - shift leaves
// nothing of it when shift is 0, without a branch or a shift by 64.
inline std::uint64_t JoinWords(std::uint64_t lower, std::uint64_t upper, int shift) noexcept {
    return (lower >> shift) | ((upper << 1) << (63 - shift));
}

} // namespace Edge
