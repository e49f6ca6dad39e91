// Stage 3 of the pass: the gradients of a row, their magnitudes, direction
// codes and trace flags.
#include "Definition.h"
#include "GradientCode.h"
#include "MagnitudeKey.h"
#include "Rows.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "GradientRows.cpp"
// clang-format off
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include "RowCells-inl.h"
// clang-format on

HWY_BEFORE_NAMESPACE();
namespace Edge::Rows::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D32 = hn::ScalableTag<std::int32_t>;
using V32 = hn::Vec<D32>;

// No structure here holds vectors: those of SVE have no size known to the
// compiler, so several results of one function come back through references.

HWY_INLINE V32 SquareSum(V32 gx, V32 gy) {
    return hn::Add(hn::Mul(gx, gx), hn::Mul(gy, gy));
}

// GradientMagnitude, lane by lane.
HWY_INLINE hn::Vec<hn::RebindToFloat<D32>> MagnitudeOf(D32, V32 squareSum) {
    const hn::RebindToFloat<D32> df;
    return hn::Sqrt(hn::ConvertTo(df, squareSum));
}

// GradientCodeIndex, lane by lane.
HWY_INLINE V32 CodeIndexOf(D32 d, V32 gx, V32 gy) {
    const V32 ax = hn::Abs(gx);
    const V32 ay = hn::Abs(gy);
    const auto upper = hn::Gt(gy, hn::Set(d, -1));
    auto pick = [&](std::int32_t forUpper, std::int32_t forLower) {
        return hn::IfThenElse(upper, hn::Set(d, forUpper), hn::Set(d, forLower));
    };
    const auto zero = hn::Lt(hn::Mul(ax, pick(UpperSector.Zero, LowerSector.Zero)),
                             hn::Add(hn::Mul(ay, pick(UpperSector.Over, LowerSector.Over)),
                                     pick(UpperSector.Bias, LowerSector.Bias)));
    const auto steep = hn::Gt(hn::Mul(ax, pick(UpperSector.Steep, LowerSector.Steep)),
                              hn::Mul(ay, pick(UpperSector.Flat, LowerSector.Flat)));
    const auto agree = hn::Gt(hn::Xor(gx, gy), hn::Set(d, -1));
    const V32 diagonal = hn::IfThenElse(agree, hn::Set(d, 1), hn::Set(d, 3));
    return hn::IfThenZeroElse(zero, hn::IfThenElse(steep, hn::Set(d, 2), diagonal));
}

HWY_INLINE V32 CodeOfIndex(D32 d, V32 index) {
    return hn::Mul(index, hn::Set(d, CodeSpacing));
}

// SquareSumKey, lane by lane, for square sums from 0 to MaxSquareSum. With r
// the single-precision root (GradientMagnitude), floor(r) + ceil(r) is
// 2 * floor(r) + (r is not whole), which is MagnitudeKey(r): exactly the key,
// with no test of the whole root squared. Both parts are whole and below 2^11,
// so adding them to 2^23 is exact and gives the float of exponent 23 whose
// mantissa is the key; its bits less those of 2^23 are the key, with none of
// the overflow handling of a conversion to whole numbers.
template <class D>
HWY_INLINE hn::Vec<D> KeyOfSquareSum(D d, hn::Vec<D> squareSum) {
    const hn::RebindToFloat<D> df;
    const auto root = hn::Sqrt(hn::ConvertTo(df, squareSum));
    const auto mantissaUnit = hn::Set(df, 8388608.0f); // 2^23
    const auto key = hn::Add(hn::Add(hn::Trunc(root), mantissaUnit), hn::Ceil(root));
    return hn::Sub(hn::BitCast(d, key), hn::BitCast(d, mantissaUnit));
}

void SquareSumKeysImpl(const std::int32_t* HWY_RESTRICT squareSums, int count,
                       std::uint16_t* HWY_RESTRICT keys) {
    const D32 d;
    const hn::Rebind<std::uint16_t, D32> d16;
    const int n = static_cast<int>(hn::Lanes(d));
    int x = 0;
    for (; x + n <= count; x += n)
        hn::StoreU(hn::DemoteTo(d16, KeyOfSquareSum(d, hn::LoadU(d, squareSums + x))), d16,
                   keys + x);
    for (; x < count; ++x)
        keys[x] = SquareSumKey(squareSums[x]);
}

void PolarImpl(const std::int32_t* HWY_RESTRICT gx, const std::int32_t* HWY_RESTRICT gy, int count,
               float* HWY_RESTRICT magnitude, std::int32_t* HWY_RESTRICT code) {
    const D32 d;
    const hn::RebindToFloat<D32> df;
    const int n = static_cast<int>(hn::Lanes(d));
    int x = 0;
    for (; x + n <= count; x += n) {
        const V32 gxs = hn::LoadU(d, gx + x);
        const V32 gys = hn::LoadU(d, gy + x);
        hn::StoreU(MagnitudeOf(d, SquareSum(gxs, gys)), df, magnitude + x);
        hn::StoreU(CodeOfIndex(d, CodeIndexOf(d, gxs, gys)), d, code + x);
    }
    for (; x < count; ++x) {
        magnitude[x] = GradientMagnitude(gx[x] * gx[x] + gy[x] * gy[x]);
        code[x] = DirectionCodes[GradientCodeIndex(gx[x], gy[x])];
    }
}

// Gx and Gy of the pixels at x to x + lanes - 1 of the middle row, GxMask and
// GyMask written out; the scalar loops take them as they stand. In 16-bit
// lanes too: every partial sum lies within -1020 to 1020.
template <class D, typename Cell>
HWY_INLINE void Sobel(D d, const Cell* HWY_RESTRICT above, const Cell* HWY_RESTRICT middle,
                      const Cell* HWY_RESTRICT below, int x, hn::Vec<D>& gx, hn::Vec<D>& gy) {
    using V = hn::Vec<D>;
    // The corners once for both: (aRight - aLeft) + (cRight - cLeft) = p + q
    // and (aLeft + aRight) - (cLeft + cRight) = p - q.
    const V p = hn::Sub(LoadCells(d, above + x + 1), LoadCells(d, below + x - 1));
    const V q = hn::Sub(LoadCells(d, below + x + 1), LoadCells(d, above + x - 1));
    const V bDiff = hn::Sub(LoadCells(d, middle + x + 1), LoadCells(d, middle + x - 1));
    const V mDiff = hn::Sub(LoadCells(d, above + x), LoadCells(d, below + x));
    gx = hn::Add(hn::Add(p, q), hn::Add(bDiff, bDiff));
    gy = hn::Add(hn::Sub(p, q), hn::Add(mDiff, mDiff));
}

// The same for the one pixel at x.
template <typename Cell>
void Sobel(const Cell* const* rows, int x, std::int32_t& gx, std::int32_t& gy) {
    gx = 0;
    gy = 0;
    for (int m = -1; m <= 1; ++m) {
        for (int o = -1; o <= 1; ++o) {
            gx += GxMask[m + 1][o + 1] * rows[m + 1][x + o];
            gy += GyMask[m + 1][o + 1] * rows[m + 1][x + o];
        }
    }
}

// The trace flags of a square sum Gx^2 + Gy^2 beside the code's index,
// against the squares of the thresholds.
struct TFlagSquares {
    explicit TFlagSquares(const TThresholds& thresholds) noexcept
        : Lower(ThresholdSquare(thresholds.Lower)), Upper(ThresholdSquare(thresholds.Upper)) {}

    std::uint8_t Flags(int index, std::int32_t squareSum) const noexcept {
        return static_cast<std::uint8_t>(index | (squareSum > Lower ? QualifiesFlag : 0) |
                                         (squareSum > Upper ? StrongFlag : 0));
    }

    std::int32_t Lower;
    std::int32_t Upper;
};

HWY_INLINE V32 FlagsOf(D32 d, V32 index, V32 squareSum, const TFlagSquares& squares) {
    const V32 qualifies =
        hn::IfThenElseZero(hn::Gt(squareSum, hn::Set(d, squares.Lower)), hn::Set(d, QualifiesFlag));
    const V32 strong =
        hn::IfThenElseZero(hn::Gt(squareSum, hn::Set(d, squares.Upper)), hn::Set(d, StrongFlag));
    return hn::Or(index, hn::Or(qualifies, strong));
}

void GradientImpl(const std::int32_t* const* rows, int width, float* HWY_RESTRICT magnitude,
                  std::int32_t* HWY_RESTRICT direction, std::uint8_t* HWY_RESTRICT flags,
                  const TThresholds& thresholds) {
    const D32 d;
    const hn::RebindToFloat<D32> df;
    const hn::Rebind<std::uint8_t, D32> d8;
    const int n = static_cast<int>(hn::Lanes(d));
    const TFlagSquares squares(thresholds);
    int x = 1;
    for (; x + n <= width - 1; x += n) {
        V32 gx;
        V32 gy;
        Sobel(d, rows[0], rows[1], rows[2], x, gx, gy);
        const V32 squareSum = SquareSum(gx, gy);
        const V32 index = CodeIndexOf(d, gx, gy);
        hn::StoreU(MagnitudeOf(d, squareSum), df, magnitude + x);
        hn::StoreU(CodeOfIndex(d, index), d, direction + x);
        if (flags != nullptr)
            hn::StoreU(hn::DemoteTo(d8, FlagsOf(d, index, squareSum, squares)), d8, flags + x);
    }
    for (; x < width - 1; ++x) {
        std::int32_t gx;
        std::int32_t gy;
        Sobel(rows, x, gx, gy);
        const std::int32_t squareSum = gx * gx + gy * gy;
        const int index = GradientCodeIndex(gx, gy);
        magnitude[x] = GradientMagnitude(squareSum);
        direction[x] = DirectionCodes[index];
        if (flags != nullptr)
            flags[x] = squares.Flags(index, squareSum);
    }
}

#if HWY_TARGET == HWY_SCALAR

// One lane a vector, which cannot pair lanes: the 32-bit lanes of Gradient.
HWY_INLINE void KeysAt(D32 d, const std::uint8_t* const* rows, int x, const TFlagSquares& squares,
                       std::uint16_t* HWY_RESTRICT keysOut, std::uint8_t* HWY_RESTRICT flagsOut) {
    const hn::Rebind<std::uint16_t, D32> d16;
    const hn::Rebind<std::uint8_t, D32> d8;
    V32 gx;
    V32 gy;
    Sobel(d, rows[0], rows[1], rows[2], x, gx, gy);
    const V32 squareSum = SquareSum(gx, gy);
    hn::StoreU(hn::DemoteTo(d16, KeyOfSquareSum(d, squareSum)), d16, keysOut);
    if (flagsOut != nullptr)
        hn::StoreU(hn::DemoteTo(d8, FlagsOf(d, CodeIndexOf(d, gx, gy), squareSum, squares)), d8,
                   flagsOut);
}

void GradientKeysImpl(const std::uint8_t* const* rows, int width, std::uint16_t* HWY_RESTRICT keys,
                      std::uint8_t* HWY_RESTRICT flags, const TThresholds& thresholds) {
    const D32 d;
    const TFlagSquares squares(thresholds);
    for (int x = 1; x < width - 1; ++x)
        KeysAt(d, rows, x, squares, keys + x, flags == nullptr ? nullptr : flags + x);
}

#else

// The trace flags go by keys, against those of the thresholds: a magnitude m
// exceeds a whole t >= 0 exactly when its key exceeds 2t (MagnitudeKey.h, with
// t as the held whole part), and KeyOfSquareSum gives MagnitudeKey(m) of the
// magnitude m = GradientMagnitude(Gx^2 + Gy^2) that the flags are defined by.
// A t of 2048 or more stands for 2048: no magnitude exceeds either (all are
// below 1443), and no key (at most 2885) exceeds 4096. So 2t fits 16 bits.
constexpr std::int16_t KeyOfThreshold(int t) {
    return static_cast<std::int16_t>(2 * (t < 2048 ? t : 2048));
}
static_assert(1443 * 1443 > MaxSquareSum && 2 * 1442 + 1 < KeyOfThreshold(2048));

// What the vectors of a row read besides the cells: its rows and the keys of
// the thresholds, held apart from the caller's arrays, which the stores of
// flags (bytes) might alias as far as the compiler knows, so that they stay in
// registers across the loop.
struct TSobelRows {
    TSobelRows(const std::uint8_t* const* rows, const TThresholds& thresholds) noexcept
        : Above(rows[0]), Middle(rows[1]), Below(rows[2]), Lower(KeyOfThreshold(thresholds.Lower)),
          Upper(KeyOfThreshold(thresholds.Upper)) {}

    const std::uint8_t* Above;
    const std::uint8_t* Middle;
    const std::uint8_t* Below;
    std::int16_t Lower;
    std::int16_t Upper;
};

// The sector tests of GradientCodeIndex as the signs of whole-number forms in
// |Gx| and |Gy|, each sector's own factors (products up to 1562 * 1020, well
// within 32 bits):
//   index 0 when, for Gy >= 0, Over |Gy| - Zero |Gx| >= 0 (Zero |Gx| < Over
//   |Gy| + 1 between whole numbers), and for Gy < 0, Zero |Gx| - Over |Gy| < 0:
//   when the form's sign is Gy's;
//   index 2 when Flat |Gy| - Steep |Gx| < 0, on either side.
// The forms multiply Gy as it is, so below the Gx axis (|Gy| = -Gy) the factor
// of Gy changes its sign.
static_assert(UpperSector.Bias == 1 && LowerSector.Bias == 0);

// The factors of a form as the two 16-bit lanes of one 32-bit lane: that of
// |Gx| in the lower half, which is the even lane, and that of Gy in the upper
// half, the odd lane.
constexpr std::int32_t FactorPair(std::int32_t ofGx, std::int32_t ofGy) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(ofGy) << 16) |
                                     (static_cast<std::uint32_t>(ofGx) & 0xFFFFu));
}
inline constexpr std::int32_t UpperZeroForm = FactorPair(-UpperSector.Zero, UpperSector.Over);
inline constexpr std::int32_t LowerZeroForm = FactorPair(LowerSector.Zero, LowerSector.Over);
inline constexpr std::int32_t UpperSteepForm = FactorPair(-UpperSector.Steep, UpperSector.Flat);
inline constexpr std::int32_t LowerSteepForm = FactorPair(-LowerSector.Steep, -LowerSector.Flat);

// Lane i: a[2i] * b[2i] + a[2i + 1] * b[2i + 1], in 32 bits (one vpmaddwd on
// x86), exact as long as no pair is -32768 times -32768.
template <class D32, class V16>
HWY_INLINE hn::Vec<D32> PairSums(D32 d32, V16 a, V16 b) {
    hn::Vec<D32> odd = hn::Zero(d32);
    const hn::Vec<D32> even = hn::ReorderWidenMulAccumulate(d32, a, b, hn::Zero(d32), odd);
    return hn::RearrangeToOddPlusEven(even, odd);
}

// Of pixels paired up as (|Gx|, Gy) in 16-bit lanes 2i and 2i + 1, lane i of
// each: the square sum Gx^2 + Gy^2 and the two sector forms. No lane holds
// -32768: all lie within -1020 to 1020 or are factors.
template <class D32, class V16>
HWY_INLINE void PairForms(D32 d32, V16 pairs, hn::Vec<D32>& squareSum, hn::Vec<D32>& zeroForm,
                          hn::Vec<D32>& steepForm) {
    const hn::DFromV<V16> d16;
    // Gy is the upper half of the pair's 32-bit lane, so the lane is negative
    // exactly when Gy is. The factors are picked as floats, one blend on AVX2
    // (as integers, the compiler adds a comparison). IfNegativeThenElse would
    // spare the comparison, but on SSSE3 it takes the lane itself for a mask
    // of whole lanes, which it is not.
    const hn::RebindToFloat<D32> df;
    const auto below = hn::RebindMask(df, hn::Lt(hn::BitCast(d32, pairs), hn::Zero(d32)));
    const auto pick = [&](std::int32_t forUpper, std::int32_t forLower) {
        return hn::BitCast(d16, hn::IfThenElse(below, hn::BitCast(df, hn::Set(d32, forLower)),
                                               hn::BitCast(df, hn::Set(d32, forUpper))));
    };
    squareSum = PairSums(d32, pairs, pairs);
    zeroForm = PairSums(d32, pairs, pick(UpperZeroForm, LowerZeroForm));
    steepForm = PairSums(d32, pairs, pick(UpperSteepForm, LowerSteepForm));
}

// The pixels of a vector split in two as pairs (|Gx|, Gy), each pixel's pair
// side by side in 16-bit lanes 2i and 2i + 1, in the order that
// ReorderDemote2To of their 32-bit results puts back as the pixels lie.
// - On x86 and NEON it packs, block by block, the first's four 32-bit lanes,
//   then the second's. So within each 128-bit block, of pixels j to j + 7,
//   InterleaveLower pairs up j to j + 3 and InterleaveUpper j + 4 to j + 7
//   (each works a block at a time, and vectors of 128 bits are one block).
// - On SVE it interleaves the lanes of the two, so the first takes the even
//   pixels and the second the odd ones.
template <class D16, class V16 = hn::Vec<D16>>
HWY_INLINE void SplitPairs(D16 d, V16 size, V16 gy, V16& first, V16& second) {
#if HWY_TARGET == HWY_SVE || HWY_TARGET == HWY_SVE2 || HWY_TARGET == HWY_SVE_256 ||                \
    HWY_TARGET == HWY_SVE2_128
    const hn::RepartitionToWide<hn::RebindToUnsigned<D16>> du32;
    first = hn::OddEven(hn::BitCast(d, hn::ShiftLeft<16>(hn::BitCast(du32, gy))), size);
    second = hn::OddEven(gy, hn::BitCast(d, hn::ShiftRight<16>(hn::BitCast(du32, size))));
#else
    first = hn::InterleaveLower(d, size, gy);
    second = hn::InterleaveUpper(d, size, gy);
#endif
}

// Keys and, unless flagsOut is null, trace flags of one vector of pixels from x
// on, stored at keysOut and flagsOut, in 16-bit lanes: Gx and Gy, then each
// pixel's pair (|Gx|, Gy) side by side for the 32-bit square sum and sector
// forms (SplitPairs), packed back to 16 bits in pixel order. The pack
// saturates, which keeps each form's sign.
template <class D16>
HWY_INLINE void KeysAt(D16 d, TSobelRows rows, int x, std::uint16_t* HWY_RESTRICT keysOut,
                       std::uint8_t* HWY_RESTRICT flagsOut) {
    using V16 = hn::Vec<D16>;
    using DW = hn::RepartitionToWide<D16>;
    using VW = hn::Vec<DW>;
    const DW d32;
    const hn::RebindToUnsigned<D16> du16;
    const hn::Rebind<std::uint8_t, D16> d8;
    V16 gx;
    V16 gy;
    Sobel(d, rows.Above, rows.Middle, rows.Below, x, gx, gy);
    V16 firstPairs;
    V16 secondPairs;
    SplitPairs(d, hn::Abs(gx), gy, firstPairs, secondPairs);
    VW firstSquareSum, firstZeroForm, firstSteepForm;
    VW secondSquareSum, secondZeroForm, secondSteepForm;
    PairForms(d32, firstPairs, firstSquareSum, firstZeroForm, firstSteepForm);
    PairForms(d32, secondPairs, secondSquareSum, secondZeroForm, secondSteepForm);
    // Keys are at most 2885.
    const V16 keys = hn::ReorderDemote2To(d, KeyOfSquareSum(d32, firstSquareSum),
                                          KeyOfSquareSum(d32, secondSquareSum));
    hn::StoreU(hn::BitCast(du16, keys), du16, keysOut);
    if (flagsOut == nullptr)
        return;
    const V16 zeroForm = hn::ReorderDemote2To(d, firstZeroForm, secondZeroForm);
    const V16 steepForm = hn::ReorderDemote2To(d, firstSteepForm, secondSteepForm);
    const V16 zero = hn::Zero(d);
    // Index 0 exactly when the signs of the zero form and Gy agree.
    const auto notZero = hn::Lt(hn::Xor(zeroForm, gy), zero);
    const auto steep = hn::Lt(steepForm, zero);
    // Upper right or lower left is index 1; the signs agree there.
    const auto disagree = hn::Lt(hn::Xor(gx, gy), zero);
    const V16 diagonal = hn::IfThenElse(disagree, hn::Set(d, 3), hn::Set(d, 1));
    const V16 index = hn::IfThenElseZero(notZero, hn::IfThenElse(steep, hn::Set(d, 2), diagonal));
    const V16 qualifies =
        hn::IfThenElseZero(hn::Gt(keys, hn::Set(d, rows.Lower)), hn::Set(d, QualifiesFlag));
    const V16 strong =
        hn::IfThenElseZero(hn::Gt(keys, hn::Set(d, rows.Upper)), hn::Set(d, StrongFlag));
    hn::StoreU(hn::DemoteTo(d8, hn::Or(index, hn::Or(qualifies, strong))), d8, flagsOut);
}

// Whole vectors of d from x on while they end by end; returns where they stop.
template <class D16>
HWY_INLINE int KeyVectors(D16 d, TSobelRows rows, int x, int end, std::uint16_t* HWY_RESTRICT keys,
                          std::uint8_t* HWY_RESTRICT flags) {
    const int n = static_cast<int>(hn::Lanes(d));
    if (flags == nullptr) {
        for (; x + n <= end; x += n)
            KeysAt(d, rows, x, keys + x, nullptr);
    } else {
        for (; x + n <= end; x += n)
            KeysAt(d, rows, x, keys + x, flags + x);
    }
    return x;
}

void GradientKeysImpl(const std::uint8_t* const* rows, int width, std::uint16_t* HWY_RESTRICT keys,
                      std::uint8_t* HWY_RESTRICT flags, const TThresholds& thresholds) {
    const hn::ScalableTag<std::int16_t> d;
    // A vector from x reads cells x - 1 to x + n; the last one, from x <=
    // width - 2, reads n - 1 cells past the row, within its slack for n up to
    // GradientSlack. The vectors of AVX-512 are longer: they leave the end of
    // the row to vectors of half their length.
    const hn::CappedTag<std::int16_t, GradientSlack> dTail;
    static_assert(hn::MaxLanes(dTail) <= GradientSlack);
    const TSobelRows sobelRows(rows, thresholds);
    const int end = width - 1;
    int x = KeyVectors(d, sobelRows, 1, end, keys, flags);
    x = KeyVectors(dTail, sobelRows, x, end, keys, flags);
    // The rest of the row in one more vector, whose lanes past the row are not
    // stored: a narrow picture's rows are all tail.
    if (x < end) {
        std::uint16_t keyLanes[GradientSlack];
        std::uint8_t flagLanes[GradientSlack];
        KeysAt(dTail, sobelRows, x, keyLanes, flagLanes);
        const int rest = end - x;
        std::copy(keyLanes, keyLanes + rest, keys + x);
        if (flags != nullptr)
            std::copy(flagLanes, flagLanes + rest, flags + x);
    }
}

#endif

} // namespace Edge::Rows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Edge::Rows {

HWY_EXPORT(GradientImpl);
HWY_EXPORT(PolarImpl);
HWY_EXPORT(GradientKeysImpl);
HWY_EXPORT(SquareSumKeysImpl);

void Gradient(const std::int32_t* const* rows, int width, float* magnitude, std::int32_t* direction,
              std::uint8_t* flags, const TThresholds& thresholds) {
    HWY_DYNAMIC_DISPATCH(GradientImpl)(rows, width, magnitude, direction, flags, thresholds);
}

void Polar(const std::int32_t* gx, const std::int32_t* gy, int count, float* magnitude,
           std::int32_t* code) {
    HWY_DYNAMIC_DISPATCH(PolarImpl)(gx, gy, count, magnitude, code);
}

void GradientKeys(const std::uint8_t* const* rows, int width, std::uint16_t* keys,
                  std::uint8_t* flags, const TThresholds& thresholds) {
    HWY_DYNAMIC_DISPATCH(GradientKeysImpl)(rows, width, keys, flags, thresholds);
}

void SquareSumKeys(const std::int32_t* squareSums, int count, std::uint16_t* keys) {
    HWY_DYNAMIC_DISPATCH(SquareSumKeysImpl)(squareSums, count, keys);
}

} // namespace Edge::Rows
#endif
