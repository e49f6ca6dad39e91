// Memory for one detection pass, taken in one piece.
//
// On these machines the first touch of a fresh 4 KiB page costs far more than
// the arithmetic done on it, and the planes alone are 16 bytes a pixel. One
// block on a huge-page boundary, advised for transparent huge pages, takes a
// five-hundredth of the page faults. Rows are carved from it in request order;
// nothing is given back before the arena itself goes.
#pragma once

#include "PlaneMemory.h"

#include <cstddef>

namespace Edge {

class TPlaneArena final : public TPlaneMemory {
public:
    // Reserves capacity bytes. When the kernel refuses, every Allocate fails.
    explicit TPlaneArena(std::size_t capacity) noexcept;
    ~TPlaneArena() override;
    TPlaneArena(const TPlaneArena&) = delete;
    TPlaneArena& operator=(const TPlaneArena&) = delete;

    // A block of bytes aligned to a cache line, or nullptr when the arena is
    // exhausted.
    void* Allocate(std::size_t bytes) noexcept override;
    // Blocks live as long as the arena.
    void Release(void*) noexcept override {}

    // What a block of bytes takes from the arena, alignment included.
    static std::size_t BlockSize(std::size_t bytes) noexcept;

private:
    std::byte* Block = nullptr;
    std::byte* Next = nullptr;
    std::byte* End = nullptr;
};

} // namespace Edge
