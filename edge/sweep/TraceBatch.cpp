#include "TraceBatch.h"

#include <array>
#include <utility>

namespace Edge {
namespace {

// The chains of one code, Distance (1 to 63) apart, over words words. What
// arrives from the words before goes in first; then the chains within the
// word are resolved by doubling: after the step of d, each bit has heard from
// those up to 2 d back along its chain. With the distance known here, the
// steps are unrolled and every shift is by a constant.
template <int Distance>
void ChainsOfCode(int words, const std::uint64_t* qualifies, const std::uint64_t* strong,
                  std::uint64_t* going, std::uint64_t* marks) noexcept {
    std::uint64_t before = going[-1];
    for (int w = 0; w < words; ++w) {
        const std::uint64_t q = qualifies[w];
        const std::uint64_t fromBefore = before >> (64 - Distance);
        std::uint64_t g = strong[w] | (q & fromBefore);
        std::uint64_t p = q;
        for (int d = Distance; d < 64; d *= 2) {
            g |= p & (g << d);
            p &= p << d;
        }
        going[w] = g;
        marks[w] = q & ((g << Distance) | fromBefore);
        before = g;
    }
}

using TChainsOfCode = void (*)(int, const std::uint64_t*, const std::uint64_t*, std::uint64_t*,
                               std::uint64_t*) noexcept;

// ChainsOfCode<d> at index d, 1 to 63.
template <int... Distances>
constexpr std::array<TChainsOfCode, 64> ChainsByDistance(std::integer_sequence<int, Distances...>) {
    return {nullptr, &ChainsOfCode<Distances + 1>...};
}

} // namespace

TTraceBatch::TTraceBatch(int width, std::size_t pixels, std::uint64_t* storage) noexcept
    : Width(width) {
    const std::size_t plane = PlaneWords(pixels);
    for (int k = 0; k < 4; ++k) {
        Flags.Qualifies[k] = storage + plane * k;
        Flags.Strong[k] = storage + plane * (4 + k);
        MarkPlanes[k] = storage + plane * (8 + k);
    }
    // Code 0 goes on within its row and needs no plane of its own.
    Going[0] = nullptr;
    const int history = HistoryWords(width);
    std::uint64_t* going = storage + plane * 12;
    for (int k = 1; k < 4; ++k) {
        for (int i = 0; i < history; ++i)
            going[i] = 0; // nothing arrives from above the first row
        Going[k] = going + history;
        going += plane + static_cast<std::size_t>(history);
    }
}

void TTraceBatch::Trace(const std::uint8_t* flags, int rows) noexcept {
    const int bits = rows * Width;
    const int words = (bits + 63) / 64;
    Rows::SplitFlags(flags, words, Flags);
    if (bits % 64 != 0) {
        const std::uint64_t last = (std::uint64_t{1} << (bits % 64)) - 1;
        for (int k = 0; k < 4; ++k) {
            Flags.Qualifies[k][words - 1] &= last;
            Flags.Strong[k][words - 1] &= last;
        }
    }

    // Code 0: within a run of qualifying pixels, every pixel after the first
    // strong one. Adding the strong pixels to the qualifying ones carries from
    // each strong pixel to the end of its run, and the carry into a pixel
    // says a trace arrives there. No run goes past a row's last column.
    {
        const std::uint64_t* q = Flags.Qualifies[0];
        const std::uint64_t* s = Flags.Strong[0];
        unsigned long long carry = 0;
        for (int w = 0; w < words; ++w) {
            unsigned long long sum = 0;
            const bool overflow = __builtin_uaddll_overflow(q[w], s[w], &sum);
            const bool carried = __builtin_uaddll_overflow(sum, carry, &sum);
            carry = (overflow || carried) ? 1 : 0;
            MarkPlanes[0][w] = q[w] & (sum ^ q[w] ^ s[w]);
        }
    }

    // Distances fall from code index 1 to 3: those of 64 or more come first.
    int across = 1;
    while (across < 4 && Distance(across) >= 64)
        ++across;
    ChainsAcrossWords(words, across);
    ChainsWithinWords(words, across);
    KeepHistory(bits);
}

int TTraceBatch::Distance(int codeIndex) const noexcept {
    return codeIndex == 1 ? Width + 1 : codeIndex == 2 ? Width : Width - 1;
}

// Codes of index first to 3, of distances below 64.
void TTraceBatch::ChainsWithinWords(int words, int first) noexcept {
    static constexpr std::array<TChainsOfCode, 64> chains =
        ChainsByDistance(std::make_integer_sequence<int, 63>{});
    for (int k = first; k < 4; ++k)
        chains[static_cast<std::size_t>(Distance(k))](words, Flags.Qualifies[k], Flags.Strong[k],
                                                      Going[k], MarkPlanes[k]);
}

// Codes of index 1 to end - 1, of distances of 64 or more: bit b of word w
// hears from bit b - distance, which lies in words w - back and w - back - 1,
// both done before it. The codes go word by word together, so that the wait
// for one's word before is spent on the others.
void TTraceBatch::ChainsAcrossWords(int words, int end) noexcept {
    int back[4] = {};
    int shift[4] = {};
    for (int k = 1; k < end; ++k) {
        back[k] = Distance(k) / 64;
        shift[k] = Distance(k) % 64;
    }
    for (int w = 0; w < words; ++w) {
        for (int k = 1; k < end; ++k) {
            const std::uint64_t* going = Going[k] + w - back[k];
            const std::uint64_t arrives =
                shift[k] == 0 ? going[0] : (going[0] << shift[k]) | (going[-1] >> (64 - shift[k]));
            const std::uint64_t marks = Flags.Qualifies[k][w] & arrives;
            MarkPlanes[k][w] = marks;
            Going[k][w] = Flags.Strong[k][w] | marks;
        }
    }
}

// The bits before the next batch: those ending at the batch's last, each
// word taken from words at or after its own place.
void TTraceBatch::KeepHistory(int bits) noexcept {
    const int history = HistoryWords(Width);
    for (int k = 1; k < 4; ++k) {
        std::uint64_t* going = Going[k];
        const std::uint64_t* run = going - history; // bit b of the batch at b + 64 history
        for (int i = history; i >= 1; --i) {
            const int at = bits + 64 * (history - i);
            const int word = at / 64;
            const int shift = at % 64;
            going[-i] =
                shift == 0 ? run[word] : (run[word] >> shift) | (run[word + 1] << (64 - shift));
        }
    }
}

} // namespace Edge
