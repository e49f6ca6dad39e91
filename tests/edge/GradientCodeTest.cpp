// The direction code and magnitude without the arc tangent, and the division
// by 159 without a division, checked for every value they can be given.
#include "GradientCode.h"

#include "Definition.h"
#include "EveryTarget.h"
#include "Rows.h"
#include "SmoothQuotient.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace Edge;

constexpr int Largest = 1020; // 4 x 255, either sign

// The code as the gradient stage defines it: the angle in degrees with the
// divisor 3.14159, rounded to single precision, placed by strict comparisons.
std::int32_t CodeByAngle(std::int32_t Gx, std::int32_t Gy) {
    if (Gx == 0 && Gy == 0)
        return 0;
    const auto a = static_cast<float>(std::atan2(static_cast<double>(Gx), static_cast<double>(Gy)) *
                                      (1 / 3.14159) * 180);
    if ((a > -22.5f && a < 22.5f) || a > 157.5f || a < -157.5f)
        return 0;
    if ((a > 22.5f && a < 67.5f) || (a > -157.5f && a < -112.5f))
        return 45;
    if ((a > 67.5f && a < 112.5f) || (a > -112.5f && a < -67.5f))
        return 90;
    if ((a > 112.5f && a < 157.5f) || (a > -67.5f && a < -22.5f))
        return 135;
    return -1; // on a boundary: the formula gives no code
}

float MagnitudeByRoot(std::int32_t squareSum) {
    return static_cast<float>(std::sqrt(static_cast<double>(squareSum)));
}

// Every (Gx, Gy) pair, Gy fastest.
struct TAllGradients {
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

const TAllGradients& AllGradients() {
    static const TAllGradients all;
    return all;
}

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

TEST(GradientCode, SidesWithTheDivisorWhereItDiffersFromPi) {
    EXPECT_EQ(GradientCodeIndex(338, -816), 0);
    EXPECT_EQ(GradientCodeIndex(-338, -816), 0);
}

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

class GradientPolar : public EveryTarget {};

TEST_P(GradientPolar, MatchesTheAngleAndTheRootForEveryPossibleGradient) {
    const TAllGradients& all = AllGradients();
    const auto count = static_cast<int>(all.Gx.size());
    std::vector<float> magnitudes(all.Gx.size());
    std::vector<std::int32_t> codes(all.Gx.size());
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
        ASSERT_EQ(SmoothQuotient(sum), sum / 159) << sum;
}

} // namespace
