// Stage 2 of the pass: a row smoothed with the 5 x 5 mask.
#include "Definition.h"
#include "Rows.h"
#include "SmoothQuotient.h"

#include <algorithm>
#include <cstdint>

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

// Sums over bytes (at most LargestSmoothSum) and the multiplier fit the 16-bit
// lanes of rows of bytes (CellLane).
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

// Every column of the mask weighs the rows -2 and +2 alike and the rows -1 and
// +1 alike, so a column of the mask applied to a column of the picture is
// Outer * (row -2 + row +2) + Inner * (row -1 + row +1) + Centre * row 0: a
// column profile. The columns +1 and -1 of the mask are the same, and column
// +2 is column -2 but for its centre. So the five columns of a sum are three
// profiles, worked out once for each column of the picture and used by the
// five pixels around it, and a correction of the centre of column +2.
struct TColumnWeights {
    std::int32_t Outer, Inner, Centre;
};
constexpr TColumnWeights MaskColumn(int column) {
    return {GaussianMask[0][column], GaussianMask[1][column], GaussianMask[2][column]};
}
static_assert([] {
    for (int row = 0; row < 5; ++row) {
        if (GaussianMask[row][3] != GaussianMask[row][1] ||
            (row != 2 && GaussianMask[row][4] != GaussianMask[row][0]))
            return false;
    }
    return true;
}());
// What column +2's centre weighs beyond column -2's.
constexpr std::int32_t CentreCorrection = GaussianMask[2][4] - GaussianMask[2][0];

// The profiles are kept for a stretch of a row at a time, in the cache.
constexpr int SmoothStretch = 512;

template <typename Cell>
void SmoothCells(const Cell* const* rows, int width, Cell* HWY_RESTRICT out) {
    using Lane = CellLane<Cell>;
    const hn::ScalableTag<Lane> d;
    using V = hn::Vec<decltype(d)>;
    const int n = static_cast<int>(hn::Lanes(d));
    const Cell* HWY_RESTRICT r0 = rows[0];
    const Cell* HWY_RESTRICT r1 = rows[1];
    const Cell* HWY_RESTRICT r2 = rows[2];
    const Cell* HWY_RESTRICT r3 = rows[3];
    const Cell* HWY_RESTRICT r4 = rows[4];
    auto k = [&](std::int32_t value) { return hn::Set(d, static_cast<Lane>(value)); };
    constexpr int padded = SmoothStretch + 4;
    Lane profiles[3][padded];
    // The profiles of columns first - 2 to last + 1, each at its column less
    // first - 2; the last vector ends with the last column, over columns
    // already done.
    const auto profilesOf = [&](int first, int last) {
        const auto at = [&](int c) {
            const V outer = hn::Add(LoadCells(d, r0 + c), LoadCells(d, r4 + c));
            const V inner = hn::Add(LoadCells(d, r1 + c), LoadCells(d, r3 + c));
            const V centre = LoadCells(d, r2 + c);
            for (int p = 0; p < 3; ++p) {
                const TColumnWeights w = MaskColumn(p);
                const V profile =
                    hn::Add(hn::Add(hn::Mul(outer, k(w.Outer)), hn::Mul(inner, k(w.Inner))),
                            hn::Mul(centre, k(w.Centre)));
                hn::StoreU(profile, d, profiles[p] + (c - (first - 2)));
            }
        };
        int c = first - 2;
        for (; c + n <= last + 2; c += n)
            at(c);
        if (c < last + 2)
            at(last + 2 - n);
    };
    // In 16-bit lanes the sum wraps around while the correction (negative) is
    // added, and comes out right: every step is exact modulo 2^16, and the sum
    // itself lies in 0 to LargestSmoothSum.
    const auto smoothAt = [&](int first, int x) {
        const int i = x - first + 2;
        const V sides =
            hn::Add(hn::LoadU(d, profiles[0] + i - 2), hn::LoadU(d, profiles[0] + i + 2));
        const V near =
            hn::Add(hn::LoadU(d, profiles[1] + i - 1), hn::LoadU(d, profiles[1] + i + 1));
        V sum = hn::Add(hn::Add(sides, near), hn::LoadU(d, profiles[2] + i));
        sum = hn::Add(sum, hn::Mul(LoadCells(d, r2 + x + 2), k(CentreCorrection)));
        StoreCells(SmoothQuotients(d, sum), d, out + x);
    };
    int x = 2;
    // Stretches of at least one vector and its four neighbouring columns.
    if (n <= width - 4) {
        for (int first = 2; first < width - 2; first += SmoothStretch) {
            const int last = std::min(first + SmoothStretch, width - 2);
            // A stretch shorter than a vector starts early enough to hold one,
            // over columns already done, as does the last vector of a stretch:
            // out is none of the rows.
            const int start = std::min(first, last - n);
            profilesOf(start, last);
            for (x = start; x + n <= last; x += n)
                smoothAt(start, x);
            if (x < last)
                smoothAt(start, last - n);
        }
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
