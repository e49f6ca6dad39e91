// Memory for one detection pass, taken in one piece.
//
// The planes alone are 16 bytes a pixel; one huge-page block for all of them
// takes a five-hundredth of the page faults of row-by-row allocation. Rows
// are carved from it in request order; nothing is given back before the
// arena itself goes.
#pragma once

#include "HugePageBlock.h"
#include "PlaneMemory.h"

#include <cstddef>
#include <cstdint>

namespace Edge {

class TPlaneArena final : public TPlaneMemory {
public:
    // Reserves capacity bytes. When the memory cannot be had, every Allocate
    // fails.
    explicit TPlaneArena(std::size_t capacity) noexcept;

    // A block of bytes aligned to a cache line, or nullptr when the arena is
    // exhausted.
    void* Allocate(std::size_t bytes) noexcept override;
    // Blocks live as long as the arena.
    void Release(void*) noexcept override {}

    // What a block of bytes takes from the arena, alignment included.
    static std::size_t BlockSize(std::size_t bytes) noexcept;

private:
    Platform::THugePageBlock Block;
    std::size_t Used = 0;
};

} // namespace Edge
