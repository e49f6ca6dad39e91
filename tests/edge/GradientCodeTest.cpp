// The direction code and magnitude without the arc tangent, the division by
// the smoothing divisor without a division, and the index of a code, checked
// for every value they can be given.
#include "GradientCode.h"

#include "CodeByAngle.h"
#include "Definition.h"
#include "EveryTarget.h"
#include "Rows.h"
#include "SmoothQuotient.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace {

using namespace Edge;

constexpr int Largest = 1020; // 4 x 255, either sign

float MagnitudeByRoot(std::int32_t squareSum) {
    return static_cast<float>(std::sqrt(static_cast<double>(squareSum)));
}

// Every (Gx, Gy) pair, Gy fastest.
struct TAllGradients {
    // Each component takes 2041 values, zero included, so the three arrays hold 2041 x 2041 =
    // 4,165,681 entries in step. The pair (gx, gy) sits at (gx + 1020) * 2041 + gy + 1020.
    TAllGradients() {
        for (int gx = -Largest; gx <= Largest; ++gx) {
            for (int gy = -Largest; gy <= Largest; ++gy) {
                Gx.push_back(gx);
                Gy.push_back(gy);
                Codes.push_back(CodeByAngle(gx, gy));
            }
        }
    }
    std::vector<std::int32_t> Gx;
    std::vector<std::int32_t> Gy;
    std::vector<std::int32_t> Codes;
};

// Built on the first call and then shared, so CodeByAngle runs over the four million pairs once
// per process.
const TAllGradients& AllGradients() {
    static const TAllGradients all;
    return all;
}

// -1 is no direction code, so a pair that got it would leave nothing to compare with. The tests
// that match against Codes rely on none turning up.
TEST(GradientCode, NoPossibleGradientLiesOnASectorBoundary) {
    const TAllGradients& all = AllGradients();
    for (std::size_t k = 0; k < all.Codes.size(); ++k)
        ASSERT_NE(all.Codes[k], -1) << all.Gx[k] << ", " << all.Gy[k];
}

TEST(GradientCode, MatchesTheAngleForEveryPossibleGradient) {
    const TAllGradients& all = AllGradients();
    for (std::size_t k = 0; k < all.Codes.size(); ++k) {
        ASSERT_EQ(DirectionCodes[GradientCodeIndex(all.Gx[k], all.Gy[k])], all.Codes[k])
            << all.Gx[k] << ", " << all.Gy[k];
    }
}

// 816 / 338 is about 2.414201 and the tangent of 67.5 degrees about 2.414214. Both gradients thus
// lie roughly a ten-thousandth of a degree from a sector boundary, near enough for a divisor
// slightly off pi to choose the side.
TEST(GradientCode, SidesWithTheDivisorWhereItDiffersFromPi) {
    EXPECT_EQ(GradientCodeIndex(338, -816), 0);
    EXPECT_EQ(GradientCodeIndex(-338, -816), 0);
}

// Bit patterns are compared, so a result one float step off fails. The range takes in every
// integer up to 2,080,800, even those that are no sum of two squares, such as 3.
TEST(GradientMagnitude, MatchesTheDoubleRootForEverySumOfSquares) {
    for (std::int32_t n = 0; n <= 2 * Largest * Largest; ++n)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(GradientMagnitude(n)),
                  std::bit_cast<std::uint32_t>(MagnitudeByRoot(n)))
            << n;
}

TEST(GradientMagnitude, ExceedsAThresholdExactlyWhenTheSumExceedsItsSquare) {
    for (std::int32_t n = 0; n <= 2 * Largest * Largest; ++n) {
        ASSERT_EQ(GradientMagnitude(n) > static_cast<float>(LowerThreshold),
                  n > LowerThresholdSquare)
            << n;
        ASSERT_EQ(GradientMagnitude(n) > static_cast<float>(UpperThreshold),
                  n > UpperThresholdSquare)
            << n;
    }
}

// Any threshold a caller may give: the magnitude grows with the sum, so the
// sum's test agrees with the magnitude's everywhere when it agrees on either
// side of the square.
TEST(GradientMagnitude, ExceedsAnyThresholdExactlyWhenTheSumExceedsThresholdSquare) {
    const std::int32_t largest = 2 * Largest * Largest;
    ASSERT_EQ(MaxSquareSum, largest);
    for (std::int32_t n = 0; n < largest; ++n)
        ASSERT_LE(GradientMagnitude(n), GradientMagnitude(n + 1)) << n;
    std::vector<int> thresholds(1500);
    std::iota(thresholds.begin(), thresholds.end(), 0);
    // The square of 1000000 no longer fits in 32 bits, so the large values also catch a
    // ThresholdSquare that wraps round to a small number.
    thresholds.insert(thresholds.end(), {2047, 2048, 2049, 2896, 1000000, 1 << 30, INT32_MAX});
    for (const int t : thresholds) {
        const std::int32_t square = ThresholdSquare(t);
        const auto limit = static_cast<float>(t);
        // 1442 squared is 2,079,364, but 1443 squared is 2,082,249, past the largest sum of
        // 2,080,800. From there on no gradient exceeds the threshold and square + 1 is no possible
        // sum, so only the largest magnitude, about 1442.5, is tried.
        if (square >= largest) {
            EXPECT_FALSE(GradientMagnitude(largest) > limit) << t;
            continue;
        }
        EXPECT_FALSE(GradientMagnitude(square) > limit) << t;
        EXPECT_TRUE(GradientMagnitude(square + 1) > limit) << t;
    }
}

class GradientPolar : public EveryTarget {};

TEST_P(GradientPolar, MatchesTheAngleAndTheRootForEveryPossibleGradient) {
    const TAllGradients& all = AllGradients();
    const auto count = static_cast<int>(all.Gx.size());
    std::vector<float> magnitudes(all.Gx.size());
    std::vector<std::int32_t> codes(all.Gx.size());
    // The table goes in as one row of odd length, so a target that works in even-sized groups also
    // has a remainder to finish.
    Rows::Polar(all.Gx.data(), all.Gy.data(), count, magnitudes.data(), codes.data());
    for (std::size_t k = 0; k < all.Gx.size(); ++k) {
        ASSERT_EQ(codes[k], all.Codes[k]) << all.Gx[k] << ", " << all.Gy[k];
        const std::int32_t squareSum = all.Gx[k] * all.Gx[k] + all.Gy[k] * all.Gy[k];
        ASSERT_EQ(std::bit_cast<std::uint32_t>(magnitudes[k]),
                  std::bit_cast<std::uint32_t>(MagnitudeByRoot(squareSum)))
            << all.Gx[k] << ", " << all.Gy[k];
    }
}

INSTANTIATE_FOR_EVERY_TARGET(GradientPolar);

TEST(SmoothQuotient, MatchesTheDivisionForEveryPossibleSum) {
    for (std::int32_t sum = 0; sum <= LargestSmoothSum; ++sum)
        ASSERT_EQ(SmoothQuotient(sum), sum / GaussianDivisor) << sum;
}

// The reference pass and the fast one both pick their steps by it.
TEST(CodeIndex, GivesTheIndexOfEachCodeAndMinusOneForEverythingElse) {
    for (const std::int32_t code : {-1000000, -135, -45, -1, 1, 44, 46, 89, 134, 136, 180, 225,
                                    1000000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(CodeIndex(code), -1) << code;
    for (std::int32_t code = -720; code <= 720; ++code) {
        const int index = CodeIndex(code);
        // An index that is not negative must lead back to the same code, and a negative one is
        // accepted only outside 0, 45, 90 and 135, so those four must be found.
        if (index >= 0)
            EXPECT_EQ(DirectionCodes[static_cast<std::size_t>(index)], code);
        else
            EXPECT_TRUE(code != 0 && code != 45 && code != 90 && code != 135) << code;
    }
}

} // namespace
