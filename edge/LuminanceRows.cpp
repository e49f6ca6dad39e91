// Stage 1 of the pass: the luminance of a row of the 24-bit picture.
#include "Definition.h"
#include "Rows.h"

#include <bit>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each further instruction set, so
// LuminanceImpl is compiled once per target, each in its own namespace.
#define HWY_TARGET_INCLUDE "LuminanceRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace Edge::Rows::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The sum is divided by a shift.
constexpr int LuminanceShift = std::countr_zero(static_cast<unsigned>(LuminanceDivisor));
// Stops the build for a divisor that is not a power of two: 96 would give shift 5, and 1 << 5 is
// 32.
static_assert(std::int32_t{1} << LuminanceShift == LuminanceDivisor);

// The three buffers must not overlap; edge may be null, and then only gray is written.
void LuminanceImpl(const std::uint8_t* HWY_RESTRICT bgr, int width, std::int32_t* HWY_RESTRICT gray,
                   std::int32_t* HWY_RESTRICT edge) {
    const hn::ScalableTag<std::int32_t> d;
    // One byte lane for each 32-bit lane, so a step takes n pixels, 3 * n bytes.
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const int n = static_cast<int>(hn::Lanes(d));
    const auto blueWeight = hn::Set(d, BlueWeight);
    const auto greenWeight = hn::Set(d, GreenWeight);
    const auto redWeight = hn::Set(d, RedWeight);
    int x = 0;
    // Stops once fewer than n + RowSlack pixels remain; a shorter row goes wholly through the
    // scalar loop.
    for (; x + n + RowSlack <= width; x += n) {
        hn::Vec<decltype(d8)> blue, green, red;
        hn::LoadInterleaved3(d8, bgr + 3 * x, blue, green, red);
        const auto sum = hn::Add(hn::Add(hn::Mul(hn::PromoteTo(d, blue), blueWeight),
                                         hn::Mul(hn::PromoteTo(d, green), greenWeight)),
                                 hn::Mul(hn::PromoteTo(d, red), redWeight));
        const auto lum = hn::ShiftRight<LuminanceShift>(sum);
        hn::StoreU(lum, d, gray + x);
        if (edge != nullptr)
            hn::StoreU(lum, d, edge + x);
    }
    // Must round as the vector loop does, or a pixel's value would depend on the vector length.
    for (; x < width; ++x) {
        const std::int32_t lum = Definition::Luminance(bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]);
        gray[x] = lum;
        if (edge != nullptr)
            edge[x] = lum;
    }
}

} // namespace Edge::Rows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Edge::Rows {

HWY_EXPORT(LuminanceImpl);

void Luminance(const std::uint8_t* bgr, int width, std::int32_t* gray, std::int32_t* edge) {
    // Runs the version chosen for the processor at run time.
    HWY_DYNAMIC_DISPATCH(LuminanceImpl)(bgr, width, gray, edge);
}

} // namespace Edge::Rows
#endif
