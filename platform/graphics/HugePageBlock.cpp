/*
 * Allocates aligned blocks of memory and asks the kernel for huge pages behind the large ones.
 * Place chooses alignment and rounded length for both allocators, and a refused size or a failed
 * allocation gives an empty owner, not an exception. Origin is the address free needs and Block
 * the aligned one to use; moving passes on both, so each allocation is freed once.
 */
#include "HugePageBlock.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <utility>

namespace Platform {

namespace {

struct TPlacement {
    std::size_t Alignment;
    std::size_t Length;
};

// False for sizes whose rounding, plus the room to align them, would not fit
// in an address.
bool Place(std::size_t bytes, TPlacement& placement) noexcept {
    // Two huge pages of headroom cover the rounding here and the extra alignment AllocateZeroed
    // adds, so neither sum can wrap.
    if (bytes == 0 || bytes > SIZE_MAX - 2 * THugePageBlock::HugePage) {
        return false;
    }
    placement.Alignment =
        bytes >= THugePageBlock::HugeFrom ? THugePageBlock::HugePage : THugePageBlock::CacheLine;
    placement.Length =
        (bytes + placement.Alignment - 1) / placement.Alignment * placement.Alignment;
    return true;
}

} // namespace

THugePageBlock THugePageBlock::Allocate(std::size_t bytes) noexcept {
    THugePageBlock owner;
    TPlacement placement{};
    void* block = nullptr;
    if (!Place(bytes, placement) ||
        ::posix_memalign(&block, placement.Alignment, placement.Length) != 0) {
        return owner;
    }
    owner.Origin = block;
    owner.Block = static_cast<std::uint8_t*>(block);
    owner.Length = placement.Length;
    // The advice is a hint whose result is ignored: the block works on ordinary pages too.
    if (placement.Alignment == HugePage) {
        ::madvise(block, placement.Length, MADV_HUGEPAGE);
    }
    return owner;
}

THugePageBlock THugePageBlock::AllocateZeroed(std::size_t bytes) noexcept {
    THugePageBlock owner;
    TPlacement placement{};
    if (!Place(bytes, placement)) {
        return owner;
    }
    // calloc skips clearing a large block it maps fresh, but aligns it only
    // to 16 bytes: the block is placed inside one an alignment longer.
    void* origin = std::calloc(placement.Length + placement.Alignment, 1);
    if (origin == nullptr) {
        return owner;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(origin);
    // The distance up to the next aligned address. With an alignment of 64, an address 16 past a
    // multiple gives 48, and an aligned one gives 64 % 64 = 0. It stays below the alignment, so
    // the block ends inside the longer allocation.
    const std::size_t skip =
        (placement.Alignment - address % placement.Alignment) % placement.Alignment;
    owner.Origin = origin;
    owner.Block = static_cast<std::uint8_t*>(origin) + skip;
    owner.Length = placement.Length;
    if (placement.Alignment == HugePage) {
        ::madvise(owner.Block, placement.Length, MADV_HUGEPAGE);
    }
    return owner;
}

THugePageBlock::THugePageBlock(THugePageBlock&& other) noexcept
    : Origin(std::exchange(other.Origin, nullptr)), Block(std::exchange(other.Block, nullptr)),
      Length(std::exchange(other.Length, 0)) {}

THugePageBlock& THugePageBlock::operator=(THugePageBlock&& other) noexcept {
    // Without this test, a self-move would free the block and go on pointing to it.
    if (this != &other) {
        std::free(Origin);
        Origin = std::exchange(other.Origin, nullptr);
        Block = std::exchange(other.Block, nullptr);
        Length = std::exchange(other.Length, 0);
    }
    return *this;
}

THugePageBlock::~THugePageBlock() {
    // A moved-from or empty owner holds null here, which free ignores.
    std::free(Origin);
}

} // namespace Platform
