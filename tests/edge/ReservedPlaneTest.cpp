// A plane whose rows given up move their pages on to the rows ahead: the
// pages must stay usable where they go, and the range they leave must stay
// the plane's, so that no other mapping can be placed inside it and then be
// taken away with the plane.
#include "ReservedPlane.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::size_t Page() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Whether the system would place a new mapping at address: only where no
// mapping is. A mapping made to find out is taken away again at once.
bool FreeForAnotherMapping(std::uint8_t* address) {
    void* probe = ::mmap(address, Page(), PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (probe == MAP_FAILED) {
        return false;
    }
    ::munmap(probe, Page());
    // Before Linux 4.17 the flag is a hint, and the mapping lands elsewhere
    // when address is taken.
    return probe == address;
}

TEST(ReservedPlane, RowsGivenUpLeaveNoHoleForOtherMappings) {
    const std::size_t page = Page();
    const std::size_t pages = 64;
    Edge::TReservedPlane plane(pages * page);
    std::uint8_t* bytes = plane.Data();
    // A window of 16 pages written, then given up and moved on past it, twice
    // over: the second time some pages land where the first ones went.
    Edge::TReservedPlane::TPart part;
    std::memset(bytes, 1, 16 * page);
    plane.Recycle(part, 16 * page, 16 * page, pages * page);
    std::memset(bytes + 16 * page, 2, 16 * page);
    plane.Recycle(part, 32 * page, 32 * page, pages * page);
    for (std::size_t k = 0; k < 32; ++k) {
        EXPECT_FALSE(FreeForAnotherMapping(bytes + k * page)) << "page " << k;
    }
}

TEST(ReservedPlane, GivingUpRowsLeavesTheRowsWrittenSinceAsTheyAre) {
    const std::size_t page = Page();
    const std::size_t pages = 48;
    Edge::TReservedPlane plane(pages * page);
    std::uint8_t* bytes = plane.Data();
    Edge::TReservedPlane::TPart part;
    // Each window of 8 pages is written with its own value, and then the
    // window before it is given up: its pages move past the one written,
    // into the next (the last window's go back to the system), and what the
    // window written holds must not change.
    for (std::size_t first = 0; first < pages; first += 8) {
        const auto value = static_cast<std::uint8_t>(first / 8 + 1);
        std::memset(bytes + first * page, value, 8 * page);
        plane.Recycle(part, first * page, (first + 8) * page, pages * page);
        for (std::size_t at = first * page; at < (first + 8) * page; at += page / 4) {
            ASSERT_EQ(bytes[at], value) << "byte " << at;
        }
    }
    for (std::size_t k = 0; k < pages; ++k) {
        EXPECT_FALSE(FreeForAnotherMapping(bytes + k * page)) << "page " << k;
    }
}

} // namespace
