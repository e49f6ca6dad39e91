// The write-back at the end of the pass: the edge bits into the edge map's
// rows, 24-bit or one byte a pixel.
#include "EdgeBits.h"
#include "Rows.h"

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
// under 8 pixels or vectors narrower than 8.
template <class TWrite>
bool WriteWithVectors(const std::uint64_t* HWY_RESTRICT bits, int width, TWrite write) {
    const hn::ScalableTag<std::uint8_t> d;
    const hn::CappedTag<std::uint8_t, 16> d16;
    const hn::CappedTag<std::uint8_t, 8> d8;
    if (hn::Lanes(d) % 8 != 0 || hn::Lanes(d8) != 8 || width < 8)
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

// Vectors of up to 32 bytes, and one of 16 where a block of rows ends in a
// half, each with the word in every 8 bytes, so that a lookup of bytes within
// each block of 16 finds the word's bytes at 0 to 7.
bool WriteBackRowBlocksImpl(const std::uint64_t* const (&planes)[4], std::size_t count,
                            const TRowBlockMap& map, std::uint8_t* HWY_RESTRICT out,
                            std::ptrdiff_t step) {
    const hn::CappedTag<std::uint8_t, 32> d;
    const hn::CappedTag<std::uint8_t, 16> d16;
    const int n = static_cast<int>(hn::Lanes(d));
    if (hn::Lanes(d16) != 16)
        return false;
    const auto write = [&map](auto dv, std::uint64_t word, int j, std::uint8_t* to) {
        const auto words =
            hn::BitCast(dv, hn::Set(hn::Repartition<std::uint64_t, decltype(dv)>(), word));
        const auto bytes = hn::TableLookupBytes(words, hn::Load(dv, map.Byte + j));
        const auto set = hn::Ne(hn::And(bytes, hn::Load(dv, map.Mask + j)), hn::Zero(dv));
        hn::StoreU(hn::VecFromMask(dv, set), dv, to + j);
    };
    const int whole = map.Bytes / n * n;
    for (std::size_t w = 0; w < count; ++w, out += step) {
        const std::uint64_t word = planes[0][w] | planes[1][w] | planes[2][w] | planes[3][w];
        for (int j = 0; j < whole; j += n)
            write(d, word, j, out);
        if (whole < map.Bytes)
            write(d16, word, whole, out);
    }
    return true;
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
HWY_EXPORT(WriteBackRowBlocksImpl);

void WriteBackBits(const std::uint64_t* bits, int width, std::uint8_t* bgr) {
    HWY_DYNAMIC_DISPATCH(WriteBackBitsImpl)(bits, width, bgr);
}

void WriteBackBytes(const std::uint64_t* bits, int width, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(WriteBackBytesImpl)(bits, width, out);
}

bool WriteBackRowBlocks(const std::uint64_t* const (&planes)[4], std::size_t count,
                        const TRowBlockMap& map, std::uint8_t* out, std::ptrdiff_t step) {
    return HWY_DYNAMIC_DISPATCH(WriteBackRowBlocksImpl)(planes, count, map, out, step);
}

void WriteBackValues(const std::int32_t* values, int width, std::uint8_t* bgr) {
    HWY_DYNAMIC_DISPATCH(WriteBackValuesImpl)(values, width, bgr);
}

} // namespace Edge::Rows
#endif
