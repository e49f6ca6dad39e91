#include "DetectEdges.h"

#include "BmpFixture.h"
#include "PlaneGrid.h"
#include "RecordingMemory.h"
#include "RunPass.h"
#include "SysUtils.h"
#include "TestPictures.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Mostly dark noise with pure white and nearly white pixels sprinkled in, so
// that both the stages and the white frame rule have something to do.
TBitmap NoisyPicture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    return MakePicture(width, height, [&](int, int) {
        switch (random() % 6) {
        case 0:
            return White;
        case 1:
            return TPixel{255, 254, 255};
        default: {
            const auto v = static_cast<std::uint8_t>(random() % 256);
            return TPixel{v, static_cast<std::uint8_t>(random() % 256), v};
        }
        }
    });
}

bool OnlyBlackAndWhite(const TBitmap& picture) {
    for (int row = 0; row < picture.Height(); ++row) {
        for (int col = 0; col < picture.Width(); ++col) {
            const TPixel p = PixelAt(picture, row, col);
            if (p != Black && p != White)
                return false;
        }
    }
    return true;
}

class WholePass : public testing::TestWithParam<TSize> {};

TEST_P(WholePass, GivesABlackAndWhitePictureOfTheSameSizeAndLeavesTheSourceAlone) {
    const TSize size = GetParam();
    const TBitmap source = NoisyPicture(size.Width, size.Height, 17);
    const auto before = PixelBytes(source);
    const TBitmap result = DetectEdges(source);
    EXPECT_EQ(result.PixelFormat(), pf24bit);
    EXPECT_EQ(result.Width(), size.Width);
    EXPECT_EQ(result.Height(), size.Height);
    EXPECT_TRUE(OnlyBlackAndWhite(result));
    EXPECT_EQ(source.PixelFormat(), pf24bit);
    EXPECT_EQ(PixelBytes(source), before);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WholePass,
                         testing::Values(TSize{0, 0}, TSize{1, 1}, TSize{7, 2}, TSize{2, 7},
                                         TSize{3, 3}, TSize{9, 4}, TSize{4, 9}, TSize{5, 5},
                                         TSize{24, 31}, TSize{48, 64}));

class TinyPicture : public testing::TestWithParam<TSize> {};

TEST_P(TinyPicture, IsWhiteExactlyWhereThePictureIsPureWhite) {
    const TSize size = GetParam();
    const TBitmap source = NoisyPicture(size.Width, size.Height, 3);
    const TBitmap result = DetectEdges(source);
    for (int row = 0; row < size.Height; ++row)
        for (int col = 0; col < size.Width; ++col)
            EXPECT_EQ(PixelAt(result, row, col), PixelAt(source, row, col) == White ? White : Black)
                << "at " << row << "," << col;
}

INSTANTIATE_TEST_SUITE_P(Sizes, TinyPicture,
                         testing::Values(TSize{1, 1}, TSize{7, 2}, TSize{2, 7}, TSize{2, 2},
                                         TSize{1, 9}, TSize{9, 1}));

class WhiteFramePixel : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(WhiteFramePixel, StaysWhiteOnABlackPicture) {
    // Named variables, not a structured binding: C++20 lets a lambda capture
    // a binding, but clang 14 does not yet.
    const int whiteRow = GetParam().first;
    const int whiteCol = GetParam().second;
    const TBitmap source = MakePicture(
        9, 9, [&](int row, int col) { return row == whiteRow && col == whiteCol ? White : Black; });
    const TBitmap result = DetectEdges(source);
    EXPECT_EQ(PixelAt(result, whiteRow, whiteCol), White);
}

INSTANTIATE_TEST_SUITE_P(Positions, WhiteFramePixel,
                         testing::Values(std::pair{0, 0}, std::pair{0, 4}, std::pair{8, 8},
                                         std::pair{4, 0}, std::pair{1, 1}, std::pair{7, 3}));

// An all-white picture: nothing is strong enough to trace, so only the
// unsmoothed frame two pixels wide is white after the clean-up. Suppression then
// clears every border pixel that forms, on its own or with other border pixels
// of magnitude 0, the run of a code-0 pixel above or below it: such a run has no
// survivor. '#' is white.
struct TWhiteCase {
    const char* Name;
    std::vector<std::string> Expected;
    friend void PrintTo(const TWhiteCase& c, std::ostream* os) { *os << c.Name; }
};

class AllWhitePicture : public testing::TestWithParam<TWhiteCase> {};

TEST_P(AllWhitePicture, KeepsTheFramePixelsThatNoRunClears) {
    const TWhiteCase& c = GetParam();
    const int height = static_cast<int>(c.Expected.size());
    const int width = static_cast<int>(c.Expected[0].size());
    const TBitmap result = DetectEdges(MakePicture(width, height, [](int, int) { return White; }));
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            EXPECT_EQ(PixelAt(result, row, col), c.Expected[row][col] == '#' ? White : Black)
                << "at " << row << "," << col;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AllWhitePicture,
    testing::Values(
        TWhiteCase{"ThreeByThree", {"#.#", "###", "#.#"}},
        TWhiteCase{"NineWideFourHigh", {"#.......#", "#########", "#.......#", "#.......#"}},
        TWhiteCase{"FiveByFive", {"##.##", "#####", "##.##", "#####", "##.##"}},
        TWhiteCase{"TenByTen",
                   {"##......##", "##########", "##......##", "##......##", "##......##",
                    "##......##", "##......##", "##......##", "##########", "##......##"}}),
    [](const testing::TestParamInfo<TWhiteCase>& info) { return info.param.Name; });

// An 8-bit grey picture and a 32-bit one, each of 6 x 5 pixels, as BMP files.
TBitmap LoadedPicture(int bitsPerPixel) {
    BmpFixture::FileLayout layout;
    layout.Width = 6;
    layout.Height = 5;
    layout.BitsPerPixel = static_cast<std::uint16_t>(bitsPerPixel);
    std::vector<std::vector<std::uint32_t>> rows(5);
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 6; ++col) {
            const std::uint32_t level = (row * 6 + col) % 4 == 0 ? 255 : 40u * ((row + col) % 5);
            rows[row].push_back(bitsPerPixel == 8 ? level : level * 0x010101u);
        }
    }
    if (bitsPerPixel == 8)
        for (std::uint32_t level = 0; level < 256; ++level)
            layout.Palette.push_back({static_cast<std::uint8_t>(level),
                                      static_cast<std::uint8_t>(level),
                                      static_cast<std::uint8_t>(level)});
    layout.Pixels = BmpFixture::PackRows(rows, bitsPerPixel);
    TBitmap picture;
    const std::vector<std::uint8_t> file = BmpFixture::Build(layout);
    picture.LoadFromBuffer(file);
    return picture;
}

class OtherPixelFormat : public testing::TestWithParam<std::pair<int, TPixelFormat>> {};

TEST_P(OtherPixelFormat, IsPassedOverAs24BitAndLeftUnconverted) {
    const auto [bitsPerPixel, format] = GetParam();
    const TBitmap source = LoadedPicture(bitsPerPixel);
    ASSERT_EQ(source.PixelFormat(), format);
    const auto before = PixelBytes(source);
    TBitmap converted;
    converted.Assign(source);
    converted.SetPixelFormat(pf24bit);

    const TBitmap result = DetectEdges(source);

    EXPECT_EQ(result.PixelFormat(), pf24bit);
    EXPECT_EQ(PixelBytes(result), PixelBytes(DetectEdges(converted)));
    EXPECT_EQ(source.PixelFormat(), format);
    EXPECT_EQ(PixelBytes(source), before);
}

INSTANTIATE_TEST_SUITE_P(Formats, OtherPixelFormat,
                         testing::Values(std::pair{8, pf8bit}, std::pair{32, pf32bit}));

// The first byte of each pixel, row by row.
std::vector<std::vector<std::uint8_t>> FirstBytes(const TBitmap& picture) {
    auto rows = PixelBytes(picture);
    const auto width = static_cast<std::size_t>(picture.Width());
    for (auto& row : rows) {
        for (std::size_t x = 0; x < width; ++x)
            row[x] = row[3 * x];
        row.resize(width);
    }
    return rows;
}

// Runs the pass over picture, into the picture itself, as DetectEdges does, or
// into rows of one byte a pixel of their own, with memory from memory; returns
// the edge map, one byte a pixel.
std::vector<std::vector<std::uint8_t>> PassOver(TBitmap& picture, bool inPlace,
                                                Edge::TPlaneMemory& memory) {
    if (inPlace) {
        Edge::RunPass(picture, memory);
        return FirstBytes(picture);
    }
    const int width = picture.Width();
    std::vector<std::uint8_t> edges(static_cast<std::size_t>(picture.Height()) *
                                    static_cast<std::size_t>(width));
    Edge::RunPass({picture.ScanLine(0), -picture.RowStride(), Edge::TChannels::Bgr},
                  {edges.data(), width, Edge::TEdgeBytes::Single}, picture.Height(), width, memory);
    std::vector<std::vector<std::uint8_t>> rows;
    for (auto row = edges.begin(); row != edges.end(); row += width)
        rows.emplace_back(row, row + width);
    return rows;
}

// Into rows of their own, the pass asks for the magnitude keys and then the
// scratch block; into the picture, whose pixels are spent once read, it keeps
// the keys there and asks for the scratch block alone.
struct TBlocks {
    bool InPlace;
    std::vector<std::size_t> Requests; // the blocks asked for, in order
};

class PassBlocks : public testing::TestWithParam<TBlocks> {};

TEST_P(PassBlocks, EachRefusalThrowsAfterReleasingEverythingAndLeavesTheSourceAlone) {
    const bool inPlace = GetParam().InPlace;
    const std::size_t blocks = GetParam().Requests.size();
    for (int refused = 0; refused < static_cast<int>(blocks); ++refused) {
        TBitmap source = NoisyPicture(70, 6, 8);
        const auto before = PixelBytes(source);
        TRecordingMemory memory(refused);
        EXPECT_THROW(PassOver(source, inPlace, memory), EOutOfMemory) << refused;
        EXPECT_TRUE(memory.Outstanding.empty());
        EXPECT_EQ(PixelBytes(source), before) << refused;
    }
}

TEST_P(PassBlocks, ReleasesEveryBlockAfterASuccessfulPassAndGivesTheEdgeMap) {
    // Rows of a vector and more, and rows shorter than one, each of whose
    // sweeps writes keys of its own.
    for (const int width : {6, 70}) {
        TBitmap source = NoisyPicture(width, 9, 9);
        const auto expected = FirstBytes(DetectEdges(source));
        TRecordingMemory memory;
        EXPECT_EQ(PassOver(source, GetParam().InPlace, memory), expected) << width;
        ASSERT_EQ(memory.Sizes.size(), GetParam().Requests.size()) << width;
        if (!GetParam().InPlace) {
            // The keys, one 16-bit key a pixel, go as soon as thinning is done,
            // before the write-back.
            EXPECT_EQ(memory.Sizes[0], 2u * static_cast<std::size_t>(width) * 9u);
            EXPECT_EQ(memory.Released, (std::vector<int>{0, 1}));
        }
        EXPECT_TRUE(memory.Outstanding.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PassBlocks,
                         testing::Values(TBlocks{true, {0}}, TBlocks{false, {0, 1}}),
                         [](const auto& info) {
                             return std::string(info.param.InPlace ? "IntoThePicture"
                                                                   : "IntoRowsOfTheirOwn");
                         });

// A picture with no inside row or column needs no memory beyond itself.
TEST(DetectEdges, TakesNoMemoryForAPictureWithoutAnInside) {
    for (const auto& [width, height] : {std::pair{1, 50}, std::pair{50, 2}}) {
        TRecordingMemory memory(0);
        const TBitmap result = DetectEdges(NoisyPicture(width, height, 9), memory);
        EXPECT_TRUE(memory.Sizes.empty());
        EXPECT_EQ(result.Width(), width);
    }
}

} // namespace
