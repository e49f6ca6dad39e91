// Stage 2 of the pass: a row smoothed with the 5 x 5 mask.
#include "Definition.h"
#include "Rows.h"
#include "SmoothQuotient.h"

#include <cstdint>
#include <type_traits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "SmoothRows.cpp"
// clang-format off
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include "RowCells-inl.h"
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace Edge::Rows::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The mask is the same in rows -2 and +2 and in rows -1 and +1, so those rows
// are added first.
static_assert(GaussianMask[0] == GaussianMask[4] && GaussianMask[1] == GaussianMask[3]);

// Sums over bytes (at most LargestSmoothSum) fit 16-bit lanes, which take twice
// as many pixels a vector as 32-bit ones.
template <typename Cell>
using SmoothLane = std::conditional_t<sizeof(Cell) == 1, std::uint16_t, std::int32_t>;
static_assert(LargestSmoothSum <= UINT16_MAX && SmoothMultiplier <= UINT16_MAX);

// SmoothQuotient, lane by lane. In 16-bit lanes the high half of the product
// is the product shifted right by 16, so shifting it by SmoothShift - 16 more
// gives the same quotient.
template <class D>
HWY_INLINE hn::Vec<D> SmoothQuotients(D d, hn::Vec<D> sums) {
    if constexpr (sizeof(hn::TFromD<D>) == 2)
        return hn::ShiftRight<SmoothShift - 16>(hn::MulHigh(sums, hn::Set(d, SmoothMultiplier)));
    else
        return hn::ShiftRight<SmoothShift>(hn::Mul(sums, hn::Set(d, SmoothMultiplier)));
}

template <typename Cell>
void SmoothCells(const Cell* const* rows, int width, Cell* HWY_RESTRICT out) {
    using Lane = SmoothLane<Cell>;
    const hn::ScalableTag<Lane> d;
    using V = hn::Vec<decltype(d)>;
    const int n = static_cast<int>(hn::Lanes(d));
    const Cell* HWY_RESTRICT r0 = rows[0];
    const Cell* HWY_RESTRICT r1 = rows[1];
    const Cell* HWY_RESTRICT r2 = rows[2];
    const Cell* HWY_RESTRICT r3 = rows[3];
    const Cell* HWY_RESTRICT r4 = rows[4];
    auto k = [&](std::int32_t value) { return hn::Set(d, static_cast<Lane>(value)); };
    const auto smoothAt = [&](int x) {
        V sum = hn::Zero(d);
        for (int o = -2; o <= 2; ++o) {
            const V outer = hn::Add(LoadCells(d, r0 + x + o), LoadCells(d, r4 + x + o));
            const V inner = hn::Add(LoadCells(d, r1 + x + o), LoadCells(d, r3 + x + o));
            const V centre = LoadCells(d, r2 + x + o);
            sum = hn::Add(sum, hn::Mul(outer, k(GaussianMask[0][o + 2])));
            sum = hn::Add(sum, hn::Mul(inner, k(GaussianMask[1][o + 2])));
            sum = hn::Add(sum, hn::Mul(centre, k(GaussianMask[2][o + 2])));
        }
        StoreCells(SmoothQuotients(d, sum), d, out + x);
    };
    int x = 2;
    for (; x + n <= width - 2; x += n)
        smoothAt(x);
    // The rest in one more vector that ends with the row, over cells already
    // done, which it gives the same values: out is none of the rows.
    if (x < width - 2 && n <= width - 4) {
        smoothAt(width - 2 - n);
        return;
    }
    for (; x < width - 2; ++x) {
        std::int32_t sum = 0;
        for (int o = -2; o <= 2; ++o) {
            sum += GaussianMask[0][o + 2] * (r0[x + o] + r4[x + o]) +
                   GaussianMask[1][o + 2] * (r1[x + o] + r3[x + o]) +
                   GaussianMask[2][o + 2] * r2[x + o];
        }
        out[x] = static_cast<Cell>(SmoothQuotient(sum));
    }
}

void SmoothImpl(const std::int32_t* const* rows, int width, std::int32_t* HWY_RESTRICT out) {
    SmoothCells(rows, width, out);
}

void SmoothBytesImpl(const std::uint8_t* const* rows, int width, std::uint8_t* HWY_RESTRICT out) {
    SmoothCells(rows, width, out);
}

} // namespace Edge::Rows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Edge::Rows {

HWY_EXPORT(SmoothImpl);
HWY_EXPORT(SmoothBytesImpl);

void Smooth(const std::int32_t* const* rows, int width, std::int32_t* out) {
    HWY_DYNAMIC_DISPATCH(SmoothImpl)(rows, width, out);
}

void Smooth(const std::uint8_t* const* rows, int width, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(SmoothBytesImpl)(rows, width, out);
}

} // namespace Edge::Rows
#endif
