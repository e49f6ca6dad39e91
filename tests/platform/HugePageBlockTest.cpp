// The one allocation behind pictures and planes: what each size of request
// gets, and who owns it after a move.

#include "HugePageBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <utility>

namespace {

using Platform::THugePageBlock;

constexpr std::size_t MiB = std::size_t{1} << 20;

// One request size and the block expected for it. Size is the rounded-up size, not the bytes asked
// for, and both Size and Alignment are 0 for a refused request.
struct BlockCase {
    std::string Name;
    std::size_t Bytes;
    // 0 where the request gets nothing.
    std::size_t Size;
    std::size_t Alignment;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of a dump
// of its bytes.
void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.Name;
}

// Below 1 MiB a request rounds up to a multiple of 64 bytes, so 65 gives 128. From 1 MiB on it
// rounds up to a multiple of 2 MiB, so 2 MiB + 1 gives 4 MiB. For SIZE_MAX - MiB the next such
// multiple is one past SIZE_MAX, which size_t cannot hold, so the request must be refused rather
// than wrap to a tiny block.
const BlockCase BlockCases[] = {
    {"Nothing", 0, 0, 0},
    {"OneByte", 1, 64, 64},
    {"OneCacheLine", 64, 64, 64},
    {"JustOverACacheLine", 65, 128, 64},
    {"JustUnderHugeFrom", MiB - 1, MiB, 64},
    {"HugeFrom", MiB, 2 * MiB, 2 * MiB},
    {"OneHugePage", 2 * MiB, 2 * MiB, 2 * MiB},
    {"JustOverOneHugePage", 2 * MiB + 1, 4 * MiB, 2 * MiB},
    {"TooLargeToRoundUp", SIZE_MAX - MiB, 0, 0},
    {"AllAddresses", SIZE_MAX, 0, 0},
};

enum class TKind { Plain, Zeroed };

void PrintTo(TKind kind, std::ostream* os) {
    *os << (kind == TKind::Zeroed ? "zeroed" : "plain");
}

class HugePageBlock : public testing::TestWithParam<std::tuple<BlockCase, TKind>> {};

TEST_P(HugePageBlock, RoundsAndAlignsEachRequest) {
    const auto& [c, kind] = GetParam();
    // Refused sizes are left out, as the assertion on the dirty block would fail for them.
    if (kind == TKind::Zeroed && c.Size != 0) {
        // Leaves dirty memory of the same size in the heap, where a block
        // that is not cleared would find it.
        THugePageBlock dirty = THugePageBlock::Allocate(c.Bytes);
        ASSERT_TRUE(dirty);
        std::memset(dirty.Data(), 0x5A, dirty.Size());
    }
    THugePageBlock block = kind == TKind::Zeroed ? THugePageBlock::AllocateZeroed(c.Bytes)
                                                 : THugePageBlock::Allocate(c.Bytes);
    // Returning here also keeps the alignment of 0 out of the modulo below.
    if (c.Size == 0) {
        EXPECT_FALSE(block);
        EXPECT_EQ(block.Data(), nullptr);
        EXPECT_EQ(block.Size(), 0u);
        return;
    }
    ASSERT_TRUE(block);
    EXPECT_EQ(block.Size(), c.Size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.Data()) % c.Alignment, 0u);
    if (kind == TKind::Zeroed) {
        // Counts over the rounded size, so the padding must be zero too: a request for 1 byte
        // needs 64 zeros.
        EXPECT_EQ(std::count(block.Data(), block.Data() + block.Size(), 0),
                  static_cast<std::ptrdiff_t>(block.Size()));
    }
    // Every byte of Size is the block's own (AddressSanitizer sees to that).
    std::memset(block.Data(), 0xA5, block.Size());
    EXPECT_EQ(block.Data()[block.Size() - 1], 0xA5);
}

// Ten sizes times two kinds gives 20 tests.
INSTANTIATE_TEST_SUITE_P(Requests, HugePageBlock,
                         testing::Combine(testing::ValuesIn(BlockCases),
                                          testing::Values(TKind::Plain, TKind::Zeroed)),
                         [](const auto& info) {
                             return std::get<0>(info.param).Name +
                                    (std::get<1>(info.param) == TKind::Zeroed ? "Zeroed" : "");
                         });

TEST(HugePageBlockOwner, MoveHandsTheBlockOver) {
    THugePageBlock first = THugePageBlock::Allocate(3 * MiB);
    ASSERT_TRUE(first);
    // Taken before the move, so equal addresses later show that the memory itself changed hands
    // and was not copied.
    const std::uint8_t* data = first.Data();
    THugePageBlock second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(first.Size(), 0u);
    EXPECT_EQ(second.Data(), data);
    EXPECT_EQ(second.Size(), 4 * MiB);

    // The target already owns a block here, so this covers move assignment over a live block, not
    // just move construction.
    THugePageBlock third = THugePageBlock::AllocateZeroed(100);
    third = std::move(second);
    EXPECT_EQ(third.Data(), data);
    EXPECT_FALSE(second);
    EXPECT_EQ(second.Size(), 0u);
}

} // namespace
