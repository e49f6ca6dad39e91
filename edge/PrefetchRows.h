// Asking for rows of the picture before the pass reads or writes them. The
// processor fetches long rows ahead by itself, but not rows of a few hundred
// bytes taken one after another down the picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Edge {

// How far ahead rows shorter than PrefetchedRowBytes are asked for.
inline constexpr std::size_t PrefetchDistance = 4096;
inline constexpr std::size_t PrefetchedRowBytes = 4096;

// How many rows of rowBytes bytes ahead that is; rows, none, for longer rows.
inline int RowsToPrefetch(std::size_t rowBytes, int rows) noexcept {
    if (rowBytes == 0 || rowBytes >= PrefetchedRowBytes)
        return rows;
    return static_cast<int>((PrefetchDistance + rowBytes - 1) / rowBytes);
}

// Asks for the bytes of a row, to be read (ForWriting 0) or written (1).
template <int ForWriting>
inline void PrefetchRow(const std::uint8_t* row, std::size_t bytes) noexcept {
    for (std::size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(row + at, ForWriting);
}

} // namespace Edge
