// Stage 4 of the pass: a row of trace flags split into bit rows, one per code,
// and short rows of bits spread out to their place in the edge bits.
#include "EdgeBits.h"
#include "Rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "TraceRows.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#if HWY_ARCH_X86
#include <immintrin.h> // _pdep_u64, on the targets with BMI2
#endif

HWY_BEFORE_NAMESPACE();
namespace Edge::Rows::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void SplitFlagsImpl(const std::uint8_t* HWY_RESTRICT flags, int words, const TFlagBits& bits) {
    const hn::ScalableTag<std::uint8_t> d;
    const int n = static_cast<int>(hn::Lanes(d));
    const int width = 64 * words;
    // The vectors store their mask bits as bytes, which are the words' bits in
    // order only on a little-endian machine; a big-endian one takes the loop
    // of single pixels, which builds the words bit by bit.
    if (n < 8 || 64 % n != 0 || std::endian::native != std::endian::little) {
        for (int k = 0; k < 4; ++k) {
            std::memset(bits.Qualifies[k], 0, sizeof(std::uint64_t) * words);
            std::memset(bits.Strong[k], 0, sizeof(std::uint64_t) * words);
        }
        for (int x = 0; x < width; ++x) {
            const int k = flags[x] & CodeIndexBits;
            const std::uint64_t bit = std::uint64_t{1} << (x % 64);
            if (flags[x] & QualifiesFlag)
                bits.Qualifies[k][x / 64] |= bit;
            if (flags[x] & StrongFlag)
                bits.Strong[k][x / 64] |= bit;
        }
        return;
    }
    const auto codeBits = hn::Set(d, CodeIndexBits);
    const auto traceBits = hn::Set(d, CodeIndexBits | QualifiesFlag | StrongFlag);
    for (int x = 0; x < width; x += n) {
        const auto f = hn::LoadU(d, flags + x);
        const auto code = hn::And(f, codeBits);
        const auto trace = hn::And(f, traceBits);
        for (int k = 0; k < 4; ++k) {
            // Strong implies qualifying, so a qualifying pixel has either
            // flag set with the code and a strong one both.
            const auto key = static_cast<std::uint8_t>(k);
            const auto qualifies =
                hn::And(hn::Eq(code, hn::Set(d, key)),
                        hn::Ne(hn::And(f, hn::Set(d, QualifiesFlag)), hn::Zero(d)));
            const auto strong = hn::Eq(
                trace, hn::Set(d, static_cast<std::uint8_t>(key | QualifiesFlag | StrongFlag)));
            hn::StoreMaskBits(d, qualifies,
                              reinterpret_cast<std::uint8_t*>(bits.Qualifies[k]) + x / 8);
            hn::StoreMaskBits(d, strong, reinterpret_cast<std::uint8_t*>(bits.Strong[k]) + x / 8);
        }
    }
}

// Words of whole rows go in a loop of their own, each read from where its
// first row starts in the run, the last word's few rows after it.
void SpreadRowsImpl(const std::uint64_t* HWY_RESTRICT bits, int width, int pitch, int rows,
                    std::uint64_t* HWY_RESTRICT out) {
    if (width == pitch) {
        // Rows that fill their pitch lie in the run as they lie in the words.
        const int total = rows * width;
        const int words = (total + 63) / 64;
        std::memcpy(out, bits, sizeof(std::uint64_t) * static_cast<std::size_t>(words));
        if (total % 64 != 0)
            out[words - 1] &= (std::uint64_t{1} << (total % 64)) - 1;
        return;
    }
    const int perWord = 64 / pitch;
    const std::uint64_t row = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    std::uint64_t rowsOfWord = 0;
    for (int i = 0; i < perWord; ++i)
        rowsOfWord |= row << (i * pitch);
    const auto spread = [&](std::size_t at, std::uint64_t mask, int count) {
        // The word's rows, one after another from bit 0.
        const std::uint64_t packed =
            JoinWords(bits[at / 64], bits[at / 64 + 1], static_cast<int>(at % 64));
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2 && !defined(HWY_DISABLE_BMI2_FMA)
        static_cast<void>(count);
        return _pdep_u64(packed, mask);
#else
        std::uint64_t spreadRows = 0;
        for (int i = 0; i < count; ++i)
            spreadRows |= ((packed >> (i * width)) & row) << (i * pitch);
        return spreadRows & mask;
#endif
    };
    const int full = rows / perWord;
    const auto step = static_cast<std::size_t>(perWord) * static_cast<std::size_t>(width);
    std::size_t at = 0;
    for (int j = 0; j < full; ++j, at += step)
        out[j] = spread(at, rowsOfWord, perWord);
    if (const int count = rows - full * perWord; count > 0)
        out[full] = spread(at, rowsOfWord & ((std::uint64_t{1} << (count * pitch)) - 1), count);
}

} // namespace Edge::Rows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Edge::Rows {

HWY_EXPORT(SplitFlagsImpl);
HWY_EXPORT(SpreadRowsImpl);

void SplitFlags(const std::uint8_t* flags, int words, const TFlagBits& bits) {
    HWY_DYNAMIC_DISPATCH(SplitFlagsImpl)(flags, words, bits);
}

void SpreadRows(const std::uint64_t* bits, int width, int pitch, int rows, std::uint64_t* out) {
    HWY_DYNAMIC_DISPATCH(SpreadRowsImpl)(bits, width, pitch, rows, out);
}

} // namespace Edge::Rows
#endif
