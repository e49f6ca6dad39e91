#include "PlaneArena.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace Edge {
namespace {

constexpr std::size_t CacheLine = 64;
constexpr std::size_t HugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t value, std::size_t multiple) noexcept {
    return (value + multiple - 1) / multiple * multiple;
}

} // namespace

TPlaneArena::TPlaneArena(std::size_t capacity) noexcept {
    if (capacity == 0 || capacity > SIZE_MAX - HugePage)
        return;
    // From the system heap, which hands a block of this size back to the
    // kernel on release when it is large and keeps it for the next pass when
    // it is not: a later pass over a small picture then finds its memory
    // already touched.
    const std::size_t size = RoundUp(capacity, HugePage);
    void* block = nullptr;
    if (posix_memalign(&block, HugePage, size) != 0)
        return;
    Block = static_cast<std::byte*>(block);
    Next = Block;
    End = Block + size;
    // Only advice: without huge pages the arena still works, page by page.
    madvise(Block, size, MADV_HUGEPAGE);
}

TPlaneArena::~TPlaneArena() {
    std::free(Block);
}

std::size_t TPlaneArena::BlockSize(std::size_t bytes) noexcept {
    return RoundUp(bytes == 0 ? 1 : bytes, CacheLine);
}

void* TPlaneArena::Allocate(std::size_t bytes) noexcept {
    if (Block == nullptr || bytes > static_cast<std::size_t>(End - Next))
        return nullptr;
    const std::size_t size = BlockSize(bytes);
    if (size > static_cast<std::size_t>(End - Next))
        return nullptr;
    void* block = Next;
    Next += size;
    return block;
}

} // namespace Edge
