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

// Calls run.template operator()<Value>() for the one of Values that value is,
// and run.template operator()<0>() for any other value.
template <typename TRun, int... Values>
void WithValueAmong(int value, TRun&& run, std::integer_sequence<int, Values...>) {
    if (!((value == Values && (run.template operator()<Values>(), true)) || ...))
        run.template operator()<0>();
}

// Copies bytes, Block to 2 Block of them, from from to to: a move of Block
// bytes from the start and one to the end, which overlap where they meet.
template <std::size_t Block>
void CopyInTwoBlocks(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) noexcept {
    static_assert(Block > 0);
    std::memcpy(to, from, Block);
    std::memcpy(to + bytes - Block, from + bytes - Block, Block);
}

// Calls run.template operator()<Columns, Block>() for rows of width pixels,
// bytes bytes each: Columns is the width when it is 3 to 8, and 0 otherwise;
// Block, for any other width, the power of 2 from 4 to 256 for which bytes
// lies from Block to 2 Block, or 0 where there is none. A loop over rows of a
// few pixels, millions of them in a thin picture, then moves each row with
// sizes it knows (CopyRow).
template <typename TRun>
void WithShortRow(int width, std::size_t bytes, TRun&& run) {
    const auto byBlock = [&]<std::size_t... Blocks>(std::index_sequence<Blocks...>) {
        return ((bytes >= (4 << Blocks) && bytes <= (8 << Blocks) &&
                 (run.template operator()<0, (4 << Blocks)>(), true)) ||
                ...);
    };
    WithValueAmong(
        width,
        [&]<int Columns>() {
            if constexpr (Columns > 0)
                run.template operator()<Columns, 0>();
            else if (!byBlock(std::make_index_sequence<7>()))
                run.template operator()<0, 0>();
        },
        std::integer_sequence<int, 3, 4, 5, 6, 7, 8>{});
}

// Copies a row of bytes bytes as WithShortRow chose: Exact bytes when the
// width is known, else in two blocks, else any way.
template <std::size_t Exact, std::size_t Block>
void CopyRow(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) noexcept {
    if constexpr (Exact > 0)
        std::memcpy(to, from, Exact);
    else if constexpr (Block > 0)
        CopyInTwoBlocks<Block>(to, from, bytes);
    else
        CopyShort(to, from, bytes);
}

} // namespace Edge
