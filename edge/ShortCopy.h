// Copies of a few bytes, of a length known only at run time but the same
// for many calls in a row: a library call or a byte loop for each would cost
// more than the bytes themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Edge {

// Copies bytes from to to, reading and writing none outside the two ranges:
// whole blocks of 16, 8 or 4 bytes, the last one overlapping the one before.
inline void CopyShort(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) noexcept {
    if (bytes >= 16) {
        for (std::size_t i = 0; i + 16 < bytes; i += 16)
            std::memcpy(to + i, from + i, 16);
        std::memcpy(to + bytes - 16, from + bytes - 16, 16);
    } else if (bytes >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + bytes - 8, from + bytes - 8, 8);
    } else if (bytes >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + bytes - 4, from + bytes - 4, 4);
    } else {
        for (std::size_t i = 0; i < bytes; ++i)
            to[i] = from[i];
    }
}

// Calls run.template operator()<Columns>(), Columns the width when it is 3 to
// 8 and 0 for any other width: a loop over rows of a few pixels, millions of
// them in a thin picture, then moves each row with a size it knows.
template <typename TRun, int... Widths>
void WithWidthAmong(int width, TRun& run, std::integer_sequence<int, Widths...>) {
    if (!((width == Widths && (run.template operator()<Widths>(), true)) || ...))
        run.template operator()<0>();
}

template <typename TRun>
void WithShortWidth(int width, TRun&& run) {
    WithWidthAmong(width, run, std::integer_sequence<int, 3, 4, 5, 6, 7, 8>{});
}

} // namespace Edge
