// A bit for every pixel that holds 255 in EdgePlane, one bit plane per
// direction code. Tracing sets them, thinning clears them and the write-back
// turns them into EdgePlane and the picture. Empty stretches are passed over a
// word at a time, and the walks of one code read only that code's plane: a set
// bit in it says both "255" and "this code".
#pragma once

#include <cstddef>
#include <cstdint>

namespace Edge {

struct TEdgeBits {
    std::uint64_t* Words = nullptr;
    int Height = 0;
    int WordsPerRow = 0;

    static int RowWords(int width) noexcept { return (width + 63) / 64; }
    // Words of all four planes.
    static std::size_t TotalWords(int height, int width) noexcept {
        return 4 * static_cast<std::size_t>(height) * static_cast<std::size_t>(RowWords(width));
    }

    std::uint64_t* Row(int codeIndex, int y) const noexcept {
        return Words + (static_cast<std::size_t>(codeIndex) * static_cast<std::size_t>(Height) +
                        static_cast<std::size_t>(y)) *
                           static_cast<std::size_t>(WordsPerRow);
    }
    // x is a column of the picture, never negative.
    bool Test(int codeIndex, int y, int x) const noexcept {
        return (Row(codeIndex, y)[x >> 6] >> (x & 63)) & 1;
    }
    void Set(int codeIndex, int y, int x) const noexcept {
        Row(codeIndex, y)[x >> 6] |= std::uint64_t{1} << (x & 63);
    }
    void Clear(int codeIndex, int y, int x) const noexcept {
        Row(codeIndex, y)[x >> 6] &= ~(std::uint64_t{1} << (x & 63));
    }
    // The pixels of row y holding 255, whatever their code, into out.
    void Union(int y, std::uint64_t* out) const noexcept {
        const std::uint64_t* a = Row(0, y);
        const std::uint64_t* b = Row(1, y);
        const std::uint64_t* c = Row(2, y);
        const std::uint64_t* d = Row(3, y);
        for (int w = 0; w < WordsPerRow; ++w)
            out[w] = a[w] | b[w] | c[w] | d[w];
    }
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

} // namespace Edge
