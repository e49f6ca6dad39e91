/*
 * Checks an arena that hands out blocks from a capacity fixed at construction. Blocks must start
 * on 64-byte boundaries, never overlap, and take up whole 64-byte lines, even for a request of 0
 * bytes. A request that no longer fits gets a null pointer.
 */
#include "PlaneArena.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Edge::TPlaneArena;

TEST(PlaneArena, HandsOutDisjointBlocksAlignedToACacheLine) {
    // Rounded up to whole lines, the seven requests take 4416 bytes, so none may be refused.
    TPlaneArena arena(10000);
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (const std::size_t bytes : {1u, 63u, 64u, 65u, 1000u, 0u, 3000u}) {
        auto* block = static_cast<unsigned char*>(arena.Allocate(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u) << bytes;
        std::memset(block, static_cast<int>(blocks.size()), bytes);
        blocks.emplace_back(block, bytes);
    }
    for (std::size_t k = 0; k < blocks.size(); ++k)
        for (std::size_t i = 0; i < blocks[k].second; ++i)
            ASSERT_EQ(blocks[k].first[i], k) << "block " << k << " byte " << i;
}

TEST(PlaneArena, RefusesWhatItHasNoRoomFor) {
    const std::size_t capacity = std::size_t{4} << 20;
    TPlaneArena arena(capacity);
    // The two blocks fill the capacity exactly, so aligning the first must not use any of it up.
    EXPECT_NE(arena.Allocate(capacity - 64), nullptr);
    EXPECT_NE(arena.Allocate(64), nullptr);
    EXPECT_EQ(arena.Allocate(1), nullptr);
}

TEST(PlaneArena, CountsBlocksAsWholeCacheLines) {
    EXPECT_EQ(TPlaneArena::BlockSize(0), 64u);
    EXPECT_EQ(TPlaneArena::BlockSize(64), 64u);
    EXPECT_EQ(TPlaneArena::BlockSize(65), 128u);
}

TEST(PlaneArena, OfNothingRefusesEverything) {
    TPlaneArena arena(0);
    EXPECT_EQ(arena.Allocate(1), nullptr);
}

} // namespace
