#include "TraceFront.h"

#include "EdgeBits.h"

#include <algorithm>

namespace Edge {

TTraceFront::TTraceFront(int words, std::uint64_t* storage) noexcept : Words(words) {
    const std::size_t row = static_cast<std::size_t>(words);
    for (int k = 0; k < 4; ++k) {
        Flags.Qualifies[k] = storage + row * k;
        Flags.Strong[k] = storage + row * (4 + k);
    }
    // Code 0 goes on within its row and needs no row of its own.
    Above[0] = nullptr;
    Current[0] = nullptr;
    ShadowAbove[0] = nullptr;
    ShadowCurrent[0] = nullptr;
    for (int k = 1; k < 4; ++k) {
        Above[k] = storage + row * (7 + k);
        Current[k] = storage + row * (10 + k);
        ShadowAbove[k] = storage + row * (13 + k);
        ShadowCurrent[k] = storage + row * (16 + k);
        std::fill(Above[k], Above[k] + words, std::uint64_t{0});
    }
}

void TTraceFront::StartShadow(int width) noexcept {
    for (int k = 1; k < 4; ++k) {
        for (int w = 0; w < Words; ++w)
            ShadowAbove[k][w] = BitRange(0, width - 1 - 64 * w);
    }
    ShadowAlive = true;
}

void TTraceFront::TraceRow(const std::uint8_t* flags, std::uint64_t* const* marks) noexcept {
    Rows::SplitFlags(flags, Words, Flags);
    const std::uint64_t* const* q = Flags.Qualifies;
    const std::uint64_t* const* s = Flags.Strong;
    unsigned long long carry = 0;
    for (int w = 0; w < Words; ++w) {
        // Code 0: within a run of qualifying pixels, every pixel after the
        // first strong one. Adding the strong pixels to the qualifying ones
        // carries from each strong pixel to the end of its run, and the carry
        // into a pixel says a trace arrives there.
        unsigned long long sum = 0;
        const bool overflow = __builtin_uaddll_overflow(q[0][w], s[0][w], &sum);
        const bool carried = __builtin_uaddll_overflow(sum, carry, &sum);
        const std::uint64_t arriving = sum ^ q[0][w] ^ s[0][w];
        carry = (overflow || carried) ? 1 : 0;
        const std::uint64_t along = q[0][w] & arriving;

        const std::uint64_t falling = q[1][w] & Arriving(1, Above[1], w, Words);
        const std::uint64_t down = q[2][w] & Arriving(2, Above[2], w, Words);
        const std::uint64_t rising = q[3][w] & Arriving(3, Above[3], w, Words);

        Current[1][w] = s[1][w] | falling;
        Current[2][w] = s[2][w] | down;
        Current[3][w] = s[3][w] | rising;
        marks[0][w] = along;
        marks[1][w] = falling;
        marks[2][w] = down;
        marks[3][w] = rising;
    }
    for (int k = 1; k < 4; ++k)
        std::swap(Above[k], Current[k]);
    if (!ShadowAlive)
        return;
    std::uint64_t any = 0;
    for (int k = 1; k < 4; ++k) {
        for (int w = 0; w < Words; ++w) {
            ShadowCurrent[k][w] = q[k][w] & Arriving(k, ShadowAbove[k], w, Words);
            any |= ShadowCurrent[k][w];
        }
        std::swap(ShadowAbove[k], ShadowCurrent[k]);
    }
    ShadowAlive = any != 0;
}

} // namespace Edge
