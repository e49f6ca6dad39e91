// The run-time half of Highway's dispatch: which of its targets this processor
// runs, and the choice among them that HWY_DYNAMIC_DISPATCH reads.
//
// Highway's headers do the rest; its shared library would only add these few
// functions, and it calibrates its timers when it is loaded, which costs every
// process that links it about 4.5 ms: a third of what the command-line tool
// takes for a small picture. So the functions are defined here, from the
// processor's own feature flags, and the library is not linked.
//
// The choice is the one state that every dispatch shares, held as Highway
// holds it: made once, on the first dispatch. Tests may pin the supported
// targets to run every loop on each target in turn.
#include <atomic>
#include <cstdint>
#include <hwy/targets.h>

namespace hwy {
namespace {

// The targets the processor runs, with the operating system saving their
// registers (which the compiler's feature flags check), each needing all the
// instruction sets Highway compiles it with.
std::int64_t DetectTargets() noexcept {
    std::int64_t targets = HWY_SCALAR | HWY_EMU128;
#if HWY_ARCH_X86
    // The builtin takes only a literal.
    if (!(__builtin_cpu_supports("sse2") && __builtin_cpu_supports("ssse3")))
        return targets;
    targets |= HWY_SSSE3;
    if (!(__builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
          __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("aes")))
        return targets;
    targets |= HWY_SSE4;
    if (!(__builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
          __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
          __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c") &&
          __builtin_cpu_supports("lzcnt")))
        return targets;
    targets |= HWY_AVX2;
    if (!(__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw")))
        return targets;
    targets |= HWY_AVX3;
    if (__builtin_cpu_supports("avx512vnni") && __builtin_cpu_supports("vpclmulqdq") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
        __builtin_cpu_supports("vaes") && __builtin_cpu_supports("avx512vpopcntdq") &&
        __builtin_cpu_supports("avx512bitalg"))
        targets |= HWY_AVX3_DL;
#endif
    return targets;
}

// Targets pinned by a test, 0 for none.
std::atomic<std::int64_t>& PinnedTargets() noexcept {
    static std::atomic<std::int64_t> pinned{0};
    return pinned;
}

} // namespace

int64_t SupportedTargets() {
    if (const std::int64_t pinned = PinnedTargets().load(); pinned != 0)
        return pinned;
    static const std::int64_t detected = DetectTargets();
    return detected;
}

void SetSupportedTargetsForTest(int64_t targets) {
    PinnedTargets().store(targets);
    GetChosenTarget().DeInit(); // chosen again on the next dispatch
}

ChosenTarget& GetChosenTarget() {
    static ChosenTarget chosen;
    return chosen;
}

} // namespace hwy
