/*
 * Checks the order in which TPlanes asks for and gives back the memory of its four planes, and
 * that a refused request leaks nothing. The first three tests pass in a TRecordingMemory, which
 * numbers requests from 0, and compare its lists once the planes are gone. The memory is therefore
 * declared outside the scope of the planes and outlives them. The last test uses the default
 * memory and works on the cells themselves.
 */
#include "Planes.h"

#include "RecordingMemory.h"
#include "SysUtils.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Edge::TPlanes;

constexpr std::size_t RowAddress = sizeof(void*);

TEST(Planes, AllocatesEachPlaneRowArrayFirstInTheStatedOrder) {
    TRecordingMemory memory;
    {
        const TPlanes planes(3, 5, memory);
        // A row of five 4-byte cells takes 20 bytes. With one row array and 3 rows to a plane,
        // plane p starts at request 4p.
        const std::vector<std::size_t> expectedSizes = {
            3 * RowAddress, 20, 20, 20, 3 * RowAddress, 20, 20, 20,
            3 * RowAddress, 20, 20, 20, 3 * RowAddress, 20, 20, 20,
        };
        EXPECT_EQ(memory.Sizes, expectedSizes);
        // Stops on a wrong count, because the checks below index Blocks up to 15.
        ASSERT_EQ(memory.Blocks.size(), 16u);
        EXPECT_EQ(static_cast<const void*>(planes.GrayPlane()), memory.Blocks[0]);
        EXPECT_EQ(static_cast<const void*>(planes.EdgePlane()), memory.Blocks[4]);
        EXPECT_EQ(static_cast<const void*>(planes.DirectionPlane()), memory.Blocks[8]);
        EXPECT_EQ(static_cast<const void*>(planes.MagnitudePlane()), memory.Blocks[12]);
        for (int y = 0; y < 3; ++y) {
            EXPECT_EQ(static_cast<void*>(planes.GrayPlane()[y]), memory.Blocks[1 + y]);
            EXPECT_EQ(static_cast<void*>(planes.EdgePlane()[y]), memory.Blocks[5 + y]);
            EXPECT_EQ(static_cast<void*>(planes.DirectionPlane()[y]), memory.Blocks[9 + y]);
            EXPECT_EQ(static_cast<void*>(planes.MagnitudePlane()[y]), memory.Blocks[13 + y]);
        }
        EXPECT_TRUE(memory.Released.empty());
    }
    // Row y of every plane in turn, then the four row arrays.
    const std::vector<int> expectedReleases = {1, 5, 9,  13, 2, 6, 10, 14,
                                               3, 7, 11, 15, 0, 4, 8,  12};
    EXPECT_EQ(memory.Released, expectedReleases);
    EXPECT_TRUE(memory.Outstanding.empty());
    EXPECT_EQ(memory.UnknownReleases, 0);
}

TEST(Planes, EmptyPictureAllocatesNoRows) {
    TRecordingMemory memory;
    { const TPlanes planes(0, 0, memory); }
    // Without rows each plane still asks for its row array, of 0 bytes.
    EXPECT_EQ(memory.Sizes, std::vector<std::size_t>(4, 0));
    EXPECT_EQ(memory.Released, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(memory.Outstanding.empty());
}

class RefusedAllocation : public testing::TestWithParam<int> {};

TEST_P(RefusedAllocation, ThrowsOutOfMemoryAndReleasesEverythingInOrder) {
    const int refused = GetParam();
    TRecordingMemory memory(refused);
    EXPECT_THROW(TPlanes(3, 5, memory), EOutOfMemory);
    EXPECT_EQ(memory.Sizes.size(), static_cast<std::size_t>(refused + 1));
    EXPECT_TRUE(memory.Outstanding.empty());
    // Release counts a null or already released block as unknown, so 0 shows that blocks never
    // obtained are not handed back.
    EXPECT_EQ(memory.UnknownReleases, 0);
    // The same order as a full release, with the blocks never obtained left out.
    const std::vector<int> fullOrder = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12};
    // With request 5 refused, blocks 0 to 4 exist and the expected order is 1, 2, 3, 0, 4.
    std::vector<int> expected;
    for (const int number : fullOrder)
        if (number < refused)
            expected.push_back(number);
    EXPECT_EQ(memory.Released, expected);
}

// Range leaves out its end, so requests 0 to 15 are refused in turn. The 16 and fullOrder both
// depend on the 3 x 5 size.
INSTANTIATE_TEST_SUITE_P(EveryRequest, RefusedAllocation, testing::Range(0, 16));

TEST(Planes, SystemMemoryGivesUsableRows) {
    const TPlanes planes(4, 6);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            planes.GrayPlane()[y][x] = y;
            planes.EdgePlane()[y][x] = x;
            planes.DirectionPlane()[y][x] = 135;
            planes.MagnitudePlane()[y][x] = 1442.5f;
        }
    }
    EXPECT_EQ(planes.GrayPlane()[3][5] + planes.EdgePlane()[3][5], 8);
    EXPECT_EQ(planes.MagnitudePlane()[2][1], 1442.5f);
}

} // namespace
