#include "PlaneArena.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr std::size_t CacheLine = 64;
constexpr std::size_t HugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t value, std::size_t multiple) noexcept {
    return (value + multiple - 1) / multiple * multiple;
}

} // namespace

TPlaneArena::TPlaneArena(std::size_t capacity) noexcept {
    if (capacity == 0 || capacity > SIZE_MAX - 2 * HugePage)
        return;
    // One extra huge page lets the blocks start on a huge-page boundary.
    MappingSize = RoundUp(capacity, HugePage) + HugePage;
    void* mapping =
        mmap(nullptr, MappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        MappingSize = 0;
        return;
    }
    Mapping = static_cast<std::byte*>(mapping);
    const auto address = reinterpret_cast<std::uintptr_t>(Mapping);
    Next = Mapping + (RoundUp(address, HugePage) - address);
    End = Next + RoundUp(capacity, HugePage);
    // Only advice: without huge pages the arena still works, page by page.
    madvise(Next, static_cast<std::size_t>(End - Next), MADV_HUGEPAGE);
}

TPlaneArena::~TPlaneArena() {
    if (Mapping != nullptr)
        munmap(Mapping, MappingSize);
}

std::size_t TPlaneArena::BlockSize(std::size_t bytes) noexcept {
    return RoundUp(bytes == 0 ? 1 : bytes, CacheLine);
}

void* TPlaneArena::Allocate(std::size_t bytes) noexcept {
    if (Mapping == nullptr || bytes > static_cast<std::size_t>(End - Next))
        return nullptr;
    const std::size_t size = BlockSize(bytes);
    if (size > static_cast<std::size_t>(End - Next))
        return nullptr;
    void* block = Next;
    Next += size;
    return block;
}
