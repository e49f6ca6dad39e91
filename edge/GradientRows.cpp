// Stage 3 of the pass: the gradients of a row, their magnitudes, direction
// codes and trace flags.
#include "Definition.h"
#include "GradientCode.h"
#include "MagnitudeKey.h"
#include "Rows.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again for each instruction set it compiles for, so
// everything down to HWY_AFTER_NAMESPACE is built several times, each time in a namespace of its
// own.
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

// SquareSum is kept beside the rounded magnitude so that flags and keys can be derived from exact
// whole numbers.
struct TPolar {
    hn::Vec<hn::RebindToFloat<D32>> Magnitude;
    V32 Index;
    V32 SquareSum;
};

// GradientCodeIndex and GradientMagnitude, lane by lane.
HWY_INLINE TPolar Polar(D32 d, V32 gx, V32 gy) {
    const hn::RebindToFloat<D32> df;
    const V32 squareSum = hn::Add(hn::Mul(gx, gx), hn::Mul(gy, gy));
    const V32 ax = hn::Abs(gx);
    const V32 ay = hn::Abs(gy);
    // For whole numbers, above -1 means at least 0, so gy = 0 counts as upper, as in
    // GradientCodeIndex.
    const auto upper = hn::Gt(gy, hn::Set(d, -1));
    // Each lane takes the limits of its own half, since neighbouring pixels may have gradients of
    // different sign.
    auto pick = [&](std::int32_t forUpper, std::int32_t forLower) {
        return hn::IfThenElse(upper, hn::Set(d, forUpper), hn::Set(d, forLower));
    };
    const auto zero = hn::Lt(hn::Mul(ax, pick(UpperSector.Zero, LowerSector.Zero)),
                             hn::Add(hn::Mul(ay, pick(UpperSector.Over, LowerSector.Over)),
                                     pick(UpperSector.Bias, LowerSector.Bias)));
    const auto steep = hn::Gt(hn::Mul(ax, pick(UpperSector.Steep, LowerSector.Steep)),
                              hn::Mul(ay, pick(UpperSector.Flat, LowerSector.Flat)));
    // The exclusive or has its sign bit clear just when both signs agree. For gx = 100, gy = 50
    // neither sector test holds (156200 is not below 32351, 57700 is not above 69650) and the
    // signs agree, giving index 1, code 45.
    const auto agree = hn::Gt(hn::Xor(gx, gy), hn::Set(d, -1));
    const V32 diagonal = hn::IfThenElse(agree, hn::Set(d, 1), hn::Set(d, 3));
    // The zero test has the last word, as it comes first in the scalar version.
    const V32 index = hn::IfThenZeroElse(zero, hn::IfThenElse(steep, hn::Set(d, 2), diagonal));
    return {hn::Sqrt(hn::ConvertTo(df, squareSum)), index, squareSum};
}

HWY_INLINE V32 CodeOfIndex(D32 d, V32 index) {
    // Works in place of a table lookup because the codes are evenly spaced: index 3 gives 3 * 45 =
    // 135.
    return hn::Mul(index, hn::Set(d, CodeSpacing));
}

// SquareSumKey, lane by lane.
HWY_INLINE V32 KeyOfSquareSum(D32 d, V32 squareSum) {
    const hn::RebindToFloat<D32> df;
    // Conversion to whole numbers truncates, so root is the whole part of the magnitude. For
    // gradients within 1020 the rounded root of a sum just below a square does not reach the next
    // whole number.
    const V32 root = hn::ConvertTo(d, hn::Sqrt(hn::ConvertTo(df, squareSum)));
    const V32 fraction = hn::IfThenElseZero(hn::Ne(hn::Mul(root, root), squareSum), hn::Set(d, 1));
    // The key is twice the whole part, plus 1 if the magnitude has a fraction: 3600 gives 120,
    // 3601 gives 121. A magnitude thus exceeds a whole number t exactly when its key exceeds 2 t.
    return hn::Add(hn::Add(root, root), fraction);
}

// Whole vectors first, then the remaining sums one by one, so nothing outside the count entries is
// read or written. The arrays need no alignment but must not overlap.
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

// The vector loop and the scalar tail must agree bit for bit, or a gradient's result would depend
// on its position in the array.
void PolarImpl(const std::int32_t* HWY_RESTRICT gx, const std::int32_t* HWY_RESTRICT gy, int count,
               float* HWY_RESTRICT magnitude, std::int32_t* HWY_RESTRICT code) {
    const D32 d;
    const hn::RebindToFloat<D32> df;
    const int n = static_cast<int>(hn::Lanes(d));
    int x = 0;
    for (; x + n <= count; x += n) {
        const TPolar polar = Polar(d, hn::LoadU(d, gx + x), hn::LoadU(d, gy + x));
        hn::StoreU(polar.Magnitude, df, magnitude + x);
        hn::StoreU(CodeOfIndex(d, polar.Index), d, code + x);
    }
    for (; x < count; ++x) {
        magnitude[x] = GradientMagnitude(gx[x] * gx[x] + gy[x] * gy[x]);
        code[x] = DirectionCodes[GradientCodeIndex(gx[x], gy[x])];
    }
}

// Gx and Gy of the pixels at x to x + lanes - 1 of the middle row, GxMask and
// GyMask written out; the scalar loops take them as they stand.
struct TSobel {
    V32 Gx;
    V32 Gy;
};

// Reads columns x - 1 to x + lanes of all three rows, so x must be at least 1 and the cell after
// the last lane must be readable. The corner cells are loaded once and serve both gradients.
template <typename Cell>
HWY_INLINE TSobel Sobel(D32 d, const Cell* HWY_RESTRICT above, const Cell* HWY_RESTRICT middle,
                        const Cell* HWY_RESTRICT below, int x) {
    const V32 aLeft = LoadCells(d, above + x - 1);
    const V32 aRight = LoadCells(d, above + x + 1);
    const V32 cLeft = LoadCells(d, below + x - 1);
    const V32 cRight = LoadCells(d, below + x + 1);
    const V32 bDiff = hn::Sub(LoadCells(d, middle + x + 1), LoadCells(d, middle + x - 1));
    // The middle row counts twice, by adding its difference to itself. With 0 on the left and 255
    // on the right this gives 255 + 255 + 2 * 255 = 1020, the largest Gx byte cells can produce.
    const V32 gx =
        hn::Add(hn::Add(hn::Sub(aRight, aLeft), hn::Sub(cRight, cLeft)), hn::Add(bDiff, bDiff));
    const V32 aMid = LoadCells(d, above + x);
    const V32 cMid = LoadCells(d, below + x);
    const V32 gy = hn::Sub(hn::Add(hn::Add(aLeft, aRight), hn::Add(aMid, aMid)),
                           hn::Add(hn::Add(cLeft, cRight), hn::Add(cMid, cMid)));
    return {gx, gy};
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
    // Squaring the thresholds once spares a root for each comparison.
    explicit TFlagSquares(const TThresholds& thresholds) noexcept
        : Lower(ThresholdSquare(thresholds.Lower)), Upper(ThresholdSquare(thresholds.Upper)) {}

    // The index takes the lowest two bits and the flags are joined to it by or, so they must lie
    // above those bits. Both comparisons are strict: with thresholds 30 and 60, a sum of 900 does
    // not qualify, 901 does, and 3601 is strong as well.
    std::uint8_t Flags(int index, std::int32_t squareSum) const noexcept {
        return static_cast<std::uint8_t>(index | (squareSum > Lower ? QualifiesFlag : 0) |
                                         (squareSum > Upper ? StrongFlag : 0));
    }

    std::int32_t Lower;
    std::int32_t Upper;
};

// Must give the same bits as TFlagSquares::Flags, which handles the pixels left over by the vector
// loop.
HWY_INLINE V32 FlagsOf(D32 d, const TPolar& polar, const TFlagSquares& squares) {
    const V32 qualifies = hn::IfThenElseZero(hn::Gt(polar.SquareSum, hn::Set(d, squares.Lower)),
                                             hn::Set(d, QualifiesFlag));
    const V32 strong = hn::IfThenElseZero(hn::Gt(polar.SquareSum, hn::Set(d, squares.Upper)),
                                          hn::Set(d, StrongFlag));
    return hn::Or(polar.Index, hn::Or(qualifies, strong));
}

// Fills columns 1 to width - 2 only, because the masks need a neighbour on either side; the outer
// columns stay as they were, and a row narrower than 3 gets nothing. flags may be null when no
// trace flags are wanted.
void GradientImpl(const std::int32_t* const* rows, int width, float* HWY_RESTRICT magnitude,
                  std::int32_t* HWY_RESTRICT direction, std::uint8_t* HWY_RESTRICT flags,
                  const TThresholds& thresholds) {
    const D32 d;
    const hn::RebindToFloat<D32> df;
    const hn::Rebind<std::uint8_t, D32> d8;
    const int n = static_cast<int>(hn::Lanes(d));
    const TFlagSquares squares(thresholds);
    int x = 1;
    // The last vector reads up to column x + n, which this condition keeps within the row. With
    // width 10 and 4 lanes, vectors start at 1 and 5 and the second reads column 9, the last one.
    for (; x + n <= width - 1; x += n) {
        const TSobel g = Sobel(d, rows[0], rows[1], rows[2], x);
        const TPolar polar = Polar(d, g.Gx, g.Gy);
        hn::StoreU(polar.Magnitude, df, magnitude + x);
        hn::StoreU(CodeOfIndex(d, polar.Index), d, direction + x);
        if (flags != nullptr)
            hn::StoreU(hn::DemoteTo(d8, FlagsOf(d, polar, squares)), d8, flags + x);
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

// Keys and, unless flagsOut is null, trace flags of one vector of pixels from x
// on, stored at keysOut and flagsOut.
HWY_INLINE void KeysAt(D32 d, const std::uint8_t* const* rows, int x, const TFlagSquares& squares,
                       std::uint16_t* HWY_RESTRICT keysOut, std::uint8_t* HWY_RESTRICT flagsOut) {
    const hn::Rebind<std::uint16_t, D32> d16;
    const hn::Rebind<std::uint8_t, D32> d8;
    const TSobel g = Sobel(d, rows[0], rows[1], rows[2], x);
    const TPolar polar = Polar(d, g.Gx, g.Gy);
    // Narrowing to 16 bits loses nothing: with both gradients within 1020 the root is at most 1442
    // and the key at most 2885.
    hn::StoreU(hn::DemoteTo(d16, KeyOfSquareSum(d, polar.SquareSum)), d16, keysOut);
    if (flagsOut != nullptr)
        hn::StoreU(hn::DemoteTo(d8, FlagsOf(d, polar, squares)), d8, flagsOut);
}

// The counterpart of GradientImpl for byte rows, storing one 16-bit key per pixel in place of
// magnitude and direction. Columns 0 and width - 1 are again not written.
void GradientKeysImpl(const std::uint8_t* const* rows, int width, std::uint16_t* HWY_RESTRICT keys,
                      std::uint8_t* HWY_RESTRICT flags, const TThresholds& thresholds) {
    const D32 d;
    const int n = static_cast<int>(hn::Lanes(d));
    const TFlagSquares squares(thresholds);
    int x = 1;
    for (; x + n <= width - 1; x += n)
        KeysAt(d, rows, x, squares, keys + x, flags == nullptr ? nullptr : flags + x);
    // The rest of the row in one more vector, whose lanes past the row read the
    // rows' slack and are not stored: a narrow picture's rows are all tail.
    if (x < width - 1 && n <= GradientSlack) {
        // Room for a whole vector, since n is at most GradientSlack here.
        std::uint16_t keyLanes[GradientSlack];
        std::uint8_t flagLanes[GradientSlack];
        KeysAt(d, rows, x, squares, keyLanes, flagLanes);
        // Fewer than n pixels remain. With width 5 and 8 lanes the loop above never runs, x is
        // still 1, and only the first 3 lanes, columns 1 to 3, are copied.
        const int rest = width - 1 - x;
        std::copy(keyLanes, keyLanes + rest, keys + x);
        if (flags != nullptr)
            std::copy(flagLanes, flagLanes + rest, flags + x);
        return;
    }
    // Has pixels to handle only when a vector is wider than the slack, where reading a full one
    // could run past the rows' end.
    for (; x < width - 1; ++x) {
        std::int32_t gx;
        std::int32_t gy;
        Sobel(rows, x, gx, gy);
        const std::int32_t squareSum = gx * gx + gy * gy;
        keys[x] = SquareSumKey(squareSum);
        if (flags != nullptr)
            flags[x] = squares.Flags(GradientCodeIndex(gx, gy), squareSum);
    }
}

} // namespace Edge::Rows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Edge::Rows {

// Builds a table of the versions compiled for each instruction set. HWY_ONCE keeps the tables and
// the functions below from being defined again on every inclusion.
HWY_EXPORT(GradientImpl);
HWY_EXPORT(PolarImpl);
HWY_EXPORT(GradientKeysImpl);
HWY_EXPORT(SquareSumKeysImpl);

void Gradient(const std::int32_t* const* rows, int width, float* magnitude, std::int32_t* direction,
              std::uint8_t* flags, const TThresholds& thresholds) {
    // Calls the version for the best instruction set that the running processor supports among
    // those compiled.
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
