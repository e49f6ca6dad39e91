#include "HugePageBlock.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace Platform {

void THugePageBlock::TFree::operator()(std::uint8_t* block) const noexcept {
    std::free(block);
}

THugePageBlock THugePageBlock::Allocate(std::size_t bytes) noexcept {
    THugePageBlock owner;
    if (bytes == 0 || bytes > SIZE_MAX - HugePage) {
        return owner;
    }
    const bool huge = bytes >= HugeFrom;
    const std::size_t alignment = huge ? HugePage : CacheLine;
    const std::size_t length = (bytes + alignment - 1) / alignment * alignment;
    void* block = nullptr;
    if (::posix_memalign(&block, alignment, length) != 0) {
        return owner;
    }
    if (huge) {
        ::madvise(block, length, MADV_HUGEPAGE);
    }
    owner.Block.reset(static_cast<std::uint8_t*>(block));
    owner.Length = length;
    return owner;
}

} // namespace Platform
