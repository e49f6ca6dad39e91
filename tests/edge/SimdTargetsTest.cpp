#include "EveryTarget.h"
#include "Rows.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <hwy/targets.h>

namespace {

// The "every target" tests rely on pinning: each pinned target must be the one
// offered to dispatch until the pin is taken away, and then the processor's
// own targets must come back.
TEST(SimdTargets, APinnedTargetHoldsUntilThePinGoes) {
    const std::int64_t detected = hwy::SupportedTargets();
    EXPECT_NE(detected & (HWY_SCALAR | HWY_EMU128), 0) << "the plain loops run everywhere";
    const auto targets = CompiledTargets();
    ASSERT_FALSE(targets.empty());
    for (const std::int64_t target : targets) {
        SCOPED_TRACE(hwy::TargetName(target));
        EXPECT_NE(detected & target, 0);
        {
            TTargetGuard guard(target);
            EXPECT_EQ(hwy::SupportedTargets(), target);
            std::uint64_t bits[2] = {0b101101, 0};
            std::uint64_t spread = 0;
            Edge::Rows::SpreadRows(bits, 3, 4, 2, &spread); // dispatches under the pin
            EXPECT_EQ(spread, 0b01010101u);
            // With one target compiled, as for s390x, dispatch is a plain
            // call that chooses nothing.
            if ((HWY_TARGETS & (HWY_TARGETS - 1)) != 0) {
                EXPECT_TRUE(hwy::GetChosenTarget().IsInitialized());
            }
        }
        EXPECT_FALSE(hwy::GetChosenTarget().IsInitialized()) << "chosen again after the pin";
        EXPECT_EQ(hwy::SupportedTargets(), detected);
    }
}

} // namespace
