// The write-back at the end of the pass: the edge bits into the edge map's
// rows, 24-bit or one byte a pixel.
#include "Rows.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "WriteBackRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace Edge::Rows::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Vectors of d's lanes, a multiple of 8, from x on while they stay RowSlack
// pixels short of the row's end; returns where they stop.
template <class D>
int WriteBackBitsFrom(D d, const std::uint8_t* HWY_RESTRICT bytes, int x, int width,
                      std::uint8_t* HWY_RESTRICT bgr) {
    const int n = static_cast<int>(hn::Lanes(d));
    const auto white = hn::Set(d, 255);
    for (; x + n + RowSlack <= width; x += n) {
        const auto value = hn::IfThenElseZero(hn::LoadMaskBits(d, bytes + x / 8), white);
        hn::StoreInterleaved3(value, value, value, d, bgr + 3 * x);
    }
    return x;
}

void WriteBackBitsImpl(const std::uint64_t* HWY_RESTRICT bits, int width,
                       std::uint8_t* HWY_RESTRICT bgr) {
    const hn::ScalableTag<std::uint8_t> d;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(bits);
    int x = 0;
    if (hn::Lanes(d) % 8 == 0) {
        x = WriteBackBitsFrom(d, bytes, x, width, bgr);
        // The rest of a long row, and most of a short one, in vectors of 16.
        if (hn::Lanes(d) > 16)
            x = WriteBackBitsFrom(hn::CappedTag<std::uint8_t, 16>(), bytes, x, width, bgr);
    }
    for (; x < width; ++x) {
        const auto value = static_cast<std::uint8_t>((bits[x / 64] >> (x % 64)) & 1 ? 255 : 0);
        bgr[3 * x] = value;
        bgr[3 * x + 1] = value;
        bgr[3 * x + 2] = value;
    }
}

void WriteBackBytesImpl(const std::uint64_t* HWY_RESTRICT bits, int width,
                        std::uint8_t* HWY_RESTRICT out) {
    const hn::ScalableTag<std::uint8_t> d;
    const int n = static_cast<int>(hn::Lanes(d));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(bits);
    const auto white = hn::Set(d, 255);
    int x = 0;
    if (n % 8 == 0) {
        for (; x + n <= width; x += n)
            hn::StoreU(hn::IfThenElseZero(hn::LoadMaskBits(d, bytes + x / 8), white), d, out + x);
    }
    for (; x < width; ++x)
        out[x] = static_cast<std::uint8_t>((bits[x / 64] >> (x % 64)) & 1 ? 255 : 0);
}

void WriteBackValuesImpl(const std::int32_t* HWY_RESTRICT values, int width,
                         std::uint8_t* HWY_RESTRICT bgr) {
    const hn::ScalableTag<std::int32_t> d;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const int n = static_cast<int>(hn::Lanes(d));
    const auto lowByte = hn::Set(d, 0xFF);
    int x = 0;
    for (; x + n + RowSlack <= width; x += n) {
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

void WriteBackBits(const std::uint64_t* bits, int width, std::uint8_t* bgr) {
    HWY_DYNAMIC_DISPATCH(WriteBackBitsImpl)(bits, width, bgr);
}

void WriteBackBytes(const std::uint64_t* bits, int width, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(WriteBackBytesImpl)(bits, width, out);
}

void WriteBackValues(const std::int32_t* values, int width, std::uint8_t* bgr) {
    HWY_DYNAMIC_DISPATCH(WriteBackValuesImpl)(values, width, bgr);
}

} // namespace Edge::Rows
#endif
