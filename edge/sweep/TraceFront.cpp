#include "TraceFront.h"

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
    for (int k = 1; k < 4; ++k) {
        Above[k] = storage + row * (7 + k);
        Current[k] = storage + row * (10 + k);
        std::fill(Above[k], Above[k] + words, std::uint64_t{0});
    }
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

        // 45 comes from the upper left, 90 from above, 135 from the upper right.
        const std::uint64_t fromUpperLeft =
            (Above[1][w] << 1) | (w > 0 ? Above[1][w - 1] >> 63 : 0);
        const std::uint64_t fromUpperRight =
            (Above[3][w] >> 1) | (w + 1 < Words ? Above[3][w + 1] << 63 : 0);
        const std::uint64_t falling = q[1][w] & fromUpperLeft;
        const std::uint64_t down = q[2][w] & Above[2][w];
        const std::uint64_t rising = q[3][w] & fromUpperRight;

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
}

} // namespace Edge
