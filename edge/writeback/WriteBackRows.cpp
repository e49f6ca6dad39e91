// The write-back at the end of the pass: the edge bits into the edge map's
// rows, 24-bit or one byte a pixel.
#include "WriteBackRows.h"

#include "EdgeBits.h"
#include "PrefetchRows.h"

#include <algorithm>
#include <bit>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "WriteBackRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace Edge::Rows::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Writes the pixels of a row of bits with vectors of d's lanes, of 16 and of
// 8, each written by write(d, mask, x): the Lanes(d) pixels from x on, by
// the bits from mask's first byte on. Where those stop short of the row's
// end, one more vector of 8 ends at the end: its bits, from any column, are
// moved to a word of their own, and the pixels it writes again take the
// values they have. Returns false, for a loop of single pixels, for a row of
// under 8 pixels, vectors narrower than 8, or a big-endian machine, where the
// words' bytes do not hold their bits in order.
template <class TWrite>
bool WriteWithVectors(const std::uint64_t* HWY_RESTRICT bits, int width, TWrite write) {
    const hn::ScalableTag<std::uint8_t> d;
    const hn::CappedTag<std::uint8_t, 16> d16;
    const hn::CappedTag<std::uint8_t, 8> d8;
    if (hn::Lanes(d) % 8 != 0 || hn::Lanes(d8) != 8 || width < 8 ||
        std::endian::native != std::endian::little)
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(bits);
    const int n = static_cast<int>(hn::Lanes(d));
    int x = 0;
    for (; x + n <= width; x += n)
        write(d, bytes + x / 8, x);
    if (n > 16) {
        for (; x + 16 <= width; x += 16)
            write(d16, bytes + x / 8, x);
    }
    for (; x + 8 <= width; x += 8)
        write(d8, bytes + x / 8, x);
    if (x < width) {
        const int from = width - 8;
        const int shift = from % 64;
        // The word after holds some of the eight exactly when they do not
        // fit in this one, and then lies within the row.
        const std::uint64_t* word = bits + from / 64;
        const std::uint64_t eight = JoinWords(word[0], shift > 56 ? word[1] : 0, shift);
        write(d8, reinterpret_cast<const std::uint8_t*>(&eight), from);
    }
    return true;
}

// An interleaved store writes its pixels' bytes and no more.
void WriteBackBitsImpl(const std::uint64_t* HWY_RESTRICT bits, int width,
                       std::uint8_t* HWY_RESTRICT bgr) {
    const auto write = [bgr](auto d, const std::uint8_t* HWY_RESTRICT mask, int x) {
        const auto value = hn::IfThenElseZero(hn::LoadMaskBits(d, mask), hn::Set(d, 255));
        hn::StoreInterleaved3(value, value, value, d, bgr + 3 * x);
    };
    if (WriteWithVectors(bits, width, write))
        return;
    for (int x = 0; x < width; ++x) {
        const auto value = static_cast<std::uint8_t>((bits[x / 64] >> (x % 64)) & 1 ? 255 : 0);
        bgr[3 * x] = value;
        bgr[3 * x + 1] = value;
        bgr[3 * x + 2] = value;
    }
}

void WriteBackBytesImpl(const std::uint64_t* HWY_RESTRICT bits, int width,
                        std::uint8_t* HWY_RESTRICT out) {
    const auto write = [out](auto d, const std::uint8_t* HWY_RESTRICT mask, int x) {
        hn::StoreU(hn::IfThenElseZero(hn::LoadMaskBits(d, mask), hn::Set(d, 255)), d, out + x);
    };
    if (WriteWithVectors(bits, width, write))
        return;
    for (int x = 0; x < width; ++x)
        out[x] = static_cast<std::uint8_t>((bits[x / 64] >> (x % 64)) & 1 ? 255 : 0);
}

// Rows are taken a word of rows at a time: the four planes' words give the
// union of the word's rows at once, whether it holds one row or a part of one
// (rows of 64 pixels or more) or several (narrower rows).
void WriteBackEdgesImpl(const TEdgeBits& bits, const TEdgeRows& edges, int first, int end,
                        int width, std::uint64_t* HWY_RESTRICT unionRow) {
    const bool bgr = edges.Bytes == TEdgeBytes::Bgr;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (bgr ? 3 : 1);
    const int rowsAhead = RowsToPrefetch(rowBytes, end - first);
    const int pitch = TEdgeBits::RowPitch(width);
    const int rowsOfWord = pitch < 64 ? 64 / pitch : 1;
    const int rowWords = TEdgeBits::WordsOfRow(width);
    const std::uint64_t rowMask = pitch < 64 ? (std::uint64_t{1} << pitch) - 1 : ~std::uint64_t{0};
    for (int top = first; top < end; top += rowsOfWord) {
        const std::uint64_t* const words[4] = {bits.Row(0, top).Word, bits.Row(1, top).Word,
                                               bits.Row(2, top).Word, bits.Row(3, top).Word};
        for (int w = 0; w < rowWords; ++w)
            unionRow[w] = words[0][w] | words[1][w] | words[2][w] | words[3][w];
        const std::uint64_t rows = unionRow[0];
        for (int y = top; y < std::min(end, top + rowsOfWord); ++y) {
            if (y + rowsAhead < end)
                PrefetchRow<1>(edges.Row(y + rowsAhead), rowBytes);
            if (rowsOfWord > 1)
                unionRow[0] = (rows >> ((y - top) * pitch)) & rowMask;
            if (bgr)
                WriteBackBitsImpl(unionRow, width, edges.Row(y));
            else
                WriteBackBytesImpl(unionRow, width, edges.Row(y));
        }
    }
}

void WriteBackValuesImpl(const std::int32_t* HWY_RESTRICT values, int width,
                         std::uint8_t* HWY_RESTRICT bgr) {
    const hn::ScalableTag<std::int32_t> d;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const int n = static_cast<int>(hn::Lanes(d));
    const auto lowByte = hn::Set(d, 0xFF);
    int x = 0;
    for (; x + n <= width; x += n) {
        const auto value = hn::DemoteTo(d8, hn::And(hn::LoadU(d, values + x), lowByte));
        hn::StoreInterleaved3(value, value, value, d8, bgr + 3 * x);
    }
    for (; x < width; ++x) {
        const auto value = static_cast<std::uint8_t>(values[x] & 0xFF);
        bgr[3 * x] = value;
        bgr[3 * x + 1] = value;
        bgr[3 * x + 2] = value;
    }
}

} // namespace Edge::Rows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Edge::Rows {

HWY_EXPORT(WriteBackBitsImpl);
HWY_EXPORT(WriteBackBytesImpl);
HWY_EXPORT(WriteBackValuesImpl);
HWY_EXPORT(WriteBackEdgesImpl);

void WriteBackBits(const std::uint64_t* bits, int width, std::uint8_t* bgr) {
    HWY_DYNAMIC_DISPATCH(WriteBackBitsImpl)(bits, width, bgr);
}

void WriteBackBytes(const std::uint64_t* bits, int width, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(WriteBackBytesImpl)(bits, width, out);
}

void WriteBackValues(const std::int32_t* values, int width, std::uint8_t* bgr) {
    HWY_DYNAMIC_DISPATCH(WriteBackValuesImpl)(values, width, bgr);
}

// Dispatched from this namespace: with one target compiled, as for s390x,
// HWY_DYNAMIC_DISPATCH names the target's namespace before the function, so
// the function's own name must carry no namespace.
static void DispatchWriteBackEdges(const TEdgeBits& bits, const TEdgeRows& edges, int first,
                                   int end, int width, std::uint64_t* unionRow) {
    HWY_DYNAMIC_DISPATCH(WriteBackEdgesImpl)(bits, edges, first, end, width, unionRow);
}

} // namespace Edge::Rows

namespace Edge {

void WriteBackEdges(const TEdgeBits& bits, const TEdgeRows& edges, int first, int end, int width,
                    std::uint64_t* unionRow) {
    Rows::DispatchWriteBackEdges(bits, edges, first, end, width, unionRow);
}

} // namespace Edge
#endif
