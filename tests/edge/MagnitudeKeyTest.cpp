// The keys thinning keeps instead of the magnitudes: every choice of the
// selection the same, and the gradient stage's keys those of its magnitudes.
#include "MagnitudeKey.h"

#include "Definition.h"
#include "EveryTarget.h"
#include "GradientCode.h"
#include "Rows.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using namespace Edge;

// The largest Gx^2 + Gy^2 of a gradient: both at 4 * 255.
constexpr std::int32_t LargestSquareSum = 2 * 1020 * 1020;

class SquareSumKeys : public EveryTarget {};

TEST_P(SquareSumKeys, AreTheKeysOfTheMagnitudesForEveryPossibleSum) {
    std::vector<std::int32_t> sums(LargestSquareSum + 1);
    for (std::int32_t s = 0; s <= LargestSquareSum; ++s)
        sums[static_cast<std::size_t>(s)] = s;
    std::vector<std::uint16_t> keys(sums.size());
    Rows::SquareSumKeys(sums.data(), static_cast<int>(sums.size()), keys.data());
    for (std::int32_t s = 0; s <= LargestSquareSum; ++s) {
        const std::uint16_t expected = MagnitudeKey(GradientMagnitude(s));
        ASSERT_EQ(keys[static_cast<std::size_t>(s)], expected) << s;
        ASSERT_EQ(SquareSumKey(s), expected) << s;
    }
}

INSTANTIATE_FOR_EVERY_TARGET(SquareSumKeys);

// Runs of magnitudes, whole and not, repeated and not, zero and negative:
// the selection over their keys keeps the entry the selection over the
// magnitudes keeps, and holds the same whole part after every offer.
TEST(KeySelection, ChoosesWhatTheSelectionOverMagnitudesChooses) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> tenths(-20, 30000);
    for (int run = 0; run < 20000; ++run) {
        TSelection byMagnitude;
        TKeySelection byKey;
        const int length = 1 + run % 12;
        for (int k = 0; k < length; ++k) {
            const int t = tenths(random);
            // Half of them whole numbers, to meet the held part exactly.
            const float magnitude =
                run % 2 == 0 ? static_cast<float>(t / 10) : static_cast<float>(t) / 10.0f;
            EXPECT_EQ(byKey.Offer(MagnitudeKey(magnitude), k), byMagnitude.Offer(magnitude, k))
                << magnitude;
            ASSERT_EQ(byKey.Held, byMagnitude.Held);
            ASSERT_EQ(byKey.Survivor, byMagnitude.Survivor);
        }
    }
}

TEST(MagnitudeKey, IsAboveZeroExactlyForMagnitudesAboveZero) {
    for (const float magnitude : {-3.0f, -0.5f, 0.0f, 0.25f, 1.0f, 1443.0f})
        EXPECT_EQ(MagnitudeKey(magnitude) > 0, magnitude > 0.0f) << magnitude;
}

} // namespace
