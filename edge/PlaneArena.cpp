/*
 * Hands out one block front to back, keeping Used a multiple of the cache line.
 */
#include "PlaneArena.h"

namespace Edge {

TPlaneArena::TPlaneArena(std::size_t capacity) noexcept
    : Block(Platform::THugePageBlock::Allocate(capacity)) {}

std::size_t TPlaneArena::BlockSize(std::size_t bytes) noexcept {
    constexpr std::size_t line = Platform::THugePageBlock::CacheLine;
    const std::size_t used = bytes == 0 ? 1 : bytes;
    return (used + line - 1) / line * line;
}

void* TPlaneArena::Allocate(std::size_t bytes) noexcept {
    const std::size_t room = Block.Size() - Used;
    // Testing bytes first keeps a huge request from wrapping round in BlockSize and seeming to
    // fit.
    if (!Block || bytes > room || BlockSize(bytes) > room)
        return nullptr;
    void* block = Block.Data() + Used;
    Used += BlockSize(bytes);
    return block;
}

} // namespace Edge
