#include "ReservedPlane.h"

#include "SysUtils.h"

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

namespace Edge {
namespace {

std::size_t PageSize() noexcept {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::size_t PageUp(std::size_t bytes, std::size_t page) noexcept {
    return (bytes + page - 1) / page * page;
}

} // namespace

// Reserved without counting against the commit limit: the pass never holds
// more than its window of it, and a gigapixel's planes would otherwise ask
// for gigabytes that are never used.
TReservedPlane::TReservedPlane(std::size_t bytes) : Mapped(PageUp(bytes, PageSize())) {
    if (Mapped == 0)
        return;
    void* map = ::mmap(nullptr, Mapped, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED)
        throw EOutOfMemory("Out of memory");
    Bytes = static_cast<std::uint8_t*>(map);
}

// Recycle leaves the range whole, so that this takes away the plane and
// nothing placed among its pages.
TReservedPlane::~TReservedPlane() {
    if (Bytes != nullptr)
        ::munmap(Bytes, Mapped);
}

// A new page costs a fault and clearing it; moving a page costs a change of
// its table entry alone. The pages move with MREMAP_DONTUNMAP, which leaves
// the range they came from mapped, empty: a plain move would leave a hole in
// the plane, where the system may place any later mapping (a buffer malloc
// takes from it, a thread's stack), and the plane's munmap would then take
// that mapping away under its owner. Where the system refuses the flag,
// the pages go back to the system instead.
//
// Pages moved on are mappings of their own, which seldom merge with their
// neighbours once they have moved more than once, and a process may hold
// some 65,000 mappings: past MaxMoves moves a plane's pages go back to the
// system too, so that a picture of thousands of chunks of rows costs new
// pages for the rest of it rather than mappings other code needs.
void TReservedPlane::Recycle(TPart& part, std::size_t to, std::size_t unwritten,
                             std::size_t end) noexcept {
    const std::size_t page = PageSize();
    std::size_t first = PageUp(part.Released, page);
    const std::size_t last = std::min(to, Mapped) / page * page;
    part.Released = std::max(part.Released, last);
    if (Bytes == nullptr || first >= last)
        return;
    const std::size_t target = std::max(PageUp(unwritten, page), part.Moved);
    const std::size_t room = end > target ? (end - target) / page * page : 0;
    const std::size_t moved = std::min(last - first, room);
    if (moved > 0 && Moves < MaxMoves &&
        ::mremap(Bytes + first, moved, moved, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP,
                 Bytes + target) != MAP_FAILED) {
        part.Moved = target + moved;
        first += moved;
        ++Moves;
    }
    if (first < last)
        ::madvise(Bytes + first, last - first, MADV_DONTNEED);
}

} // namespace Edge
