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

// Each block is placed on its alignment inside one an alignment longer, taken
// from malloc or calloc. posix_memalign would place it, but asks the heap for
// the block, the alignment and a little more and gives back what it did not
// use, so the hole a freed block leaves is too small for the next request of
// the same size: a program whose heap keeps freed memory (the window) would
// grow by a picture on every other click instead of reusing it. calloc skips
// clearing a large block it maps fresh.
THugePageBlock THugePageBlock::Take(std::size_t bytes, bool zeroed) noexcept {
    THugePageBlock owner;
    TPlacement placement{};
    if (!Place(bytes, placement)) {
        return owner;
    }
    const std::size_t total = placement.Length + placement.Alignment;
    void* origin = zeroed ? std::calloc(total, 1) : std::malloc(total);
    if (origin == nullptr) {
        return owner;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(origin);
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

THugePageBlock THugePageBlock::Allocate(std::size_t bytes) noexcept {
    return Take(bytes, false);
}

THugePageBlock THugePageBlock::AllocateZeroed(std::size_t bytes) noexcept {
    return Take(bytes, true);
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
