// The run-time half of Highway's dispatch on x86: which of its targets this
// processor runs, and the choice among them that HWY_DYNAMIC_DISPATCH reads.
//
// Highway's headers do the rest; its shared library would only add these few
// functions, and it calibrates its timers when it is loaded, which costs every
// process that links it about 4.5 ms: a third of what the command-line tool
// takes for a small picture. So on x86 the functions are defined here, from
// the processor's identification, and the library is not linked. Other
// processors link it and use its own detection (edge/CMakeLists.txt).
//
// The choice is the one state that every dispatch shares, held as Highway
// holds it: made once, on the first dispatch. Tests may pin the supported
// targets to run every loop on each target in turn.
#include <hwy/targets.h>

#if HWY_ARCH_X86
#include <atomic>
#include <cpuid.h>
#include <cstdint>
#include <initializer_list>

namespace hwy {
namespace {

// Feature flags from the processor's identification, as bit masks of its
// registers.
struct TCpuid {
    unsigned Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
    TCpuid(unsigned leaf, unsigned subleaf) noexcept {
        if (static_cast<unsigned>(__get_cpuid_max(leaf & 0x80000000u, nullptr)) >= leaf)
            __cpuid_count(leaf, subleaf, Eax, Ebx, Ecx, Edx);
    }
};

bool All(unsigned flags, std::initializer_list<int> bits) noexcept {
    for (const int bit : bits) {
        if (((flags >> bit) & 1) == 0)
            return false;
    }
    return true;
}

// The register state the operating system saves on a switch (XCR0).
std::uint64_t SavedState() noexcept {
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}

// The targets the processor runs, each needing all the instruction sets
// Highway compiles it with, and for AVX and AVX-512 the operating system
// saving their registers.
std::int64_t DetectTargets() noexcept {
    std::int64_t targets = HWY_SCALAR | HWY_EMU128;
    const TCpuid basic(1, 0);
    const TCpuid extended(7, 0);
    const TCpuid amd(0x80000001u, 0);
    // SSE2, then SSSE3.
    if (!All(basic.Edx, {26}) || !All(basic.Ecx, {9}))
        return targets;
    targets |= HWY_SSSE3;
    // SSE4.1, SSE4.2, PCLMULQDQ, AES.
    if (!All(basic.Ecx, {19, 20, 1, 25}))
        return targets;
    targets |= HWY_SSE4;
    // OSXSAVE, AVX, FMA, F16C; AVX2, BMI1, BMI2; LZCNT; the AVX state saved.
    if (!All(basic.Ecx, {27, 28, 12, 29}) || !All(extended.Ebx, {5, 3, 8}) || !All(amd.Ecx, {5}) ||
        (SavedState() & 0x6) != 0x6)
        return targets;
    targets |= HWY_AVX2;
    // AVX512F, DQ, BW, VL; the opmask and upper ZMM state saved.
    if (!All(extended.Ebx, {16, 17, 30, 31}) || (SavedState() & 0xE0) != 0xE0)
        return targets;
    targets |= HWY_AVX3;
    // VBMI, VBMI2, VAES, VPCLMULQDQ, VNNI, BITALG, VPOPCNTDQ.
    if (All(extended.Ecx, {1, 6, 9, 10, 11, 12, 14}))
        targets |= HWY_AVX3_DL;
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

#endif // HWY_ARCH_X86
