// Running a test once for every instruction set the vectorised loops were
// compiled for and this processor has, so that each of them is held to the
// plain loops, not just the best one.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <hwy/targets.h>
#include <string>
#include <vector>

// While it lives, the row loops dispatch to target only.
class TTargetGuard {
public:
    explicit TTargetGuard(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }
    ~TTargetGuard() { hwy::SetSupportedTargetsForTest(0); }
    TTargetGuard(const TTargetGuard&) = delete;
    TTargetGuard& operator=(const TTargetGuard&) = delete;
};

inline std::vector<std::int64_t> CompiledTargets() {
    return hwy::SupportedAndGeneratedTargets();
}

inline std::string TargetTestName(const testing::TestParamInfo<std::int64_t>& info) {
    return hwy::TargetName(info.param);
}

// A test fixture whose parameter is the target; the guard is in place for the
// whole test.
class EveryTarget : public testing::TestWithParam<std::int64_t> {
protected:
    EveryTarget() : Guard(GetParam()) {}

private:
    TTargetGuard Guard;
};

#define INSTANTIATE_FOR_EVERY_TARGET(Suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(Targets, Suite, testing::ValuesIn(CompiledTargets()), TargetTestName)
