// Rows of the 24-bit picture: luminance in, edge map out.
#include "Luminance.h"
#include "RowKernels.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again by this name for the further instruction sets, so the
// string must change when the file is renamed.
#define HWY_TARGET_INCLUDE "PictureRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace EdgeRows {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Interleaved loads and stores of partial vectors may touch a few bytes past
// the last pixel they use; the vector loops stop this many pixels early so
// that they stay inside the row.
constexpr int RowSlack = 6;

// Takes whole vectors while n + RowSlack pixels remain, then single pixels. With n = 8 and width =
// 20, the vector loop covers pixels 0 to 7 and the scalar loop 8 to 19. A null edge skips the
// second store.
void LuminanceImpl(const std::uint8_t* HWY_RESTRICT bgr, int width, std::int32_t* HWY_RESTRICT gray,
                   std::int32_t* HWY_RESTRICT edge) {
    const hn::ScalableTag<std::int32_t> d;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const int n = static_cast<int>(hn::Lanes(d));
    const auto blueWeight = hn::Set(d, 28);
    const auto greenWeight = hn::Set(d, 151);
    const auto redWeight = hn::Set(d, 77);
    int x = 0;
    for (; x + n + RowSlack <= width; x += n) {
        hn::Vec<decltype(d8)> blue, green, red;
        hn::LoadInterleaved3(d8, bgr + 3 * x, blue, green, red);
        const auto sum = hn::Add(hn::Add(hn::Mul(hn::PromoteTo(d, blue), blueWeight),
                                         hn::Mul(hn::PromoteTo(d, green), greenWeight)),
                                 hn::Mul(hn::PromoteTo(d, red), redWeight));
        // The weights add up to 256, so the sum lies between 0 and 255 * 256 = 65280, and the
        // shift gives the same result as the scalar division by 256.
        const auto lum = hn::ShiftRight<8>(sum);
        hn::StoreU(lum, d, gray + x);
        if (edge != nullptr)
            hn::StoreU(lum, d, edge + x);
    }
    for (; x < width; ++x) {
        // The leading :: picks the one-pixel function rather than the row function of the same
        // name in EdgeRows.
        const std::int32_t lum = ::Luminance(bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]);
        gray[x] = lum;
        if (edge != nullptr)
            edge[x] = lum;
    }
}

void WriteBackBitsImpl(const std::uint64_t* HWY_RESTRICT bits, int width,
                       std::uint8_t* HWY_RESTRICT bgr) {
    const hn::ScalableTag<std::uint8_t> d;
    const int n = static_cast<int>(hn::Lanes(d));
    // In little-endian order pixel x is bit x % 8 of byte x / 8: pixel 70 is bit 6 of word 1,
    // which is bit 6 of byte 8.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(bits);
    const auto white = hn::Set(d, 255);
    int x = 0;
    // LoadMaskBits starts at a whole byte, so x must advance in multiples of 8; shorter vectors
    // leave the whole row to the scalar loop.
    if (n >= 8) {
        for (; x + n + RowSlack <= width; x += n) {
            const auto value = hn::IfThenElseZero(hn::LoadMaskBits(d, bytes + x / 8), white);
            hn::StoreInterleaved3(value, value, value, d, bgr + 3 * x);
        }
    }
    for (; x < width; ++x) {
        const auto value = static_cast<std::uint8_t>((bits[x / 64] >> (x % 64)) & 1 ? 255 : 0);
        bgr[3 * x] = value;
        bgr[3 * x + 1] = value;
        bgr[3 * x + 2] = value;
    }
}

void WriteBackValuesImpl(const std::int32_t* HWY_RESTRICT values, int width,
                         std::uint8_t* HWY_RESTRICT bgr) {
    const hn::ScalableTag<std::int32_t> d;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const int n = static_cast<int>(hn::Lanes(d));
    const auto lowByte = hn::Set(d, 0xFF);
    int x = 0;
    for (; x + n + RowSlack <= width; x += n) {
        // DemoteTo saturates, so the mask must come first: 300 becomes 300 & 0xFF = 44, as in the
        // scalar loop, where saturation would give 255.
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

} // namespace HWY_NAMESPACE
} // namespace EdgeRows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace EdgeRows {

// Builds the table of per-target versions from which HWY_DYNAMIC_DISPATCH picks one the running
// CPU supports.
HWY_EXPORT(LuminanceImpl);
HWY_EXPORT(WriteBackBitsImpl);
HWY_EXPORT(WriteBackValuesImpl);

void Luminance(const std::uint8_t* bgr, int width, std::int32_t* gray, std::int32_t* edge) {
    HWY_DYNAMIC_DISPATCH(LuminanceImpl)(bgr, width, gray, edge);
}

void WriteBackBits(const std::uint64_t* bits, int width, std::uint8_t* bgr) {
    HWY_DYNAMIC_DISPATCH(WriteBackBitsImpl)(bits, width, bgr);
}

void WriteBackValues(const std::int32_t* values, int width, std::uint8_t* bgr) {
    HWY_DYNAMIC_DISPATCH(WriteBackValuesImpl)(values, width, bgr);
}

} // namespace EdgeRows
#endif
