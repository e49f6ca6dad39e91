#include "ReservedPlane.h"

#include "SysUtils.h"

#include <sys/mman.h>
#include <unistd.h>

namespace Edge {
namespace {

std::size_t PageSize() noexcept {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace

// Reserved without counting against the commit limit: the pass never holds
// more than its window of it, and a gigapixel's planes would otherwise ask
// for gigabytes that are never used.
TReservedPlane::TReservedPlane(std::size_t bytes) : Bytes(nullptr), Size(bytes) {
    if (bytes == 0)
        return;
    void* map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED)
        throw EOutOfMemory("Out of memory");
    Bytes = static_cast<std::uint8_t*>(map);
}

TReservedPlane::~TReservedPlane() {
    if (Bytes != nullptr)
        ::munmap(Bytes, Size);
}

void TReservedPlane::Release(std::size_t& from, std::size_t to) noexcept {
    const std::size_t page = PageSize();
    const std::size_t first = (from + page - 1) / page * page;
    const std::size_t last = (to < Size ? to : Size) / page * page;
    if (Bytes != nullptr && first < last)
        ::madvise(Bytes + first, last - first, MADV_DONTNEED);
    from = last > from ? last : from;
}

} // namespace Edge
