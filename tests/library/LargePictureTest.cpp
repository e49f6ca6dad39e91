// The pass over pictures of more than 2^31 pixels (or bytes), where an index
// or offset held in 32 bits would wrap: one framed tile repeated across and
// down, whose every tile must have the tile's own map. Run only when asked
// (ctest -L large with CANNY_LARGE_TESTS): each takes some 10 GB. And a file
// of more than MaxPixels, read by ReadImage when asked.
#include "LibraryPictures.h"

#include <cannyedge/Detect.h>
#include <cannyedge/Errors.h>
#include <cannyedge/Files.h>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using cannyedge::ChannelOrder;
using cannyedge::Image;

namespace {

struct TShape {
    const char* Name;
    ChannelOrder Order;
    int TileWidth;
    int TileHeight;
    int Across;
    int Down;
};

constexpr std::int64_t Above31 = (std::int64_t{1} << 31) + (std::int64_t{1} << 20);

// Enough tiles for more than that many pixels.
constexpr int TilesFor(std::int64_t pixels, int tileWidth, int tileHeight) {
    return static_cast<int>(pixels / (std::int64_t{tileWidth} * tileHeight) + 1);
}

const TShape Shapes[] = {
    // Rows of at most 64 pixels take the pass's own path for short rows.
    {"TallShortRows", ChannelOrder::Grey, 48, 64, 1, TilesFor(Above31, 48, 64)},
    {"TallRows", ChannelOrder::Grey, 200, 64, 1, TilesFor(Above31, 200, 64)},
    {"WideRows", ChannelOrder::Grey, 64, 64, TilesFor(Above31, 64, 64), 1},
    // More than 2^31 bytes of pixels, of fewer pixels.
    {"ColourBytes", ChannelOrder::BGR, 256, 64, 1, TilesFor(Above31 / 3, 256, 64)},
};

class LargePicture : public ::testing::TestWithParam<TShape> {};

TEST_P(LargePicture, EveryTileOfTheMapIsTheTilesOwnMap) {
    const TShape& shape = GetParam();
    const Image tile = FramedTile(shape.TileWidth, shape.TileHeight, shape.Order, 7);
    const Image picture = Tiled(tile, shape.Across, shape.Down);
    ASSERT_GT(static_cast<std::int64_t>(picture.Stride()) * picture.Height(),
              std::int64_t{1} << 31);
    const TTileDifference difference =
        CompareTiles(cannyedge::DetectEdges(picture.View()), cannyedge::DetectEdges(tile.View()));
    EXPECT_EQ(difference.Tiles, 0) << "first at " << difference.First << ", of " << picture.Width()
                                   << " x " << picture.Height();
}

INSTANTIATE_TEST_SUITE_P(Shapes, LargePicture, ::testing::ValuesIn(Shapes),
                         [](const auto& info) { return std::string(info.param.Name); });

// The same pictures in grey as PGM files through WriteEdgeMap, which streams
// them through a window of rows: each map is written as a PGM and read back
// a row at a time. Neither file is ever held whole (some 2 GB on disk each).
class LargeFileMap : public ::testing::TestWithParam<TShape> {};

TEST_P(LargeFileMap, EveryTileOfTheStreamedMapIsTheTilesOwnMap) {
    const TShape& shape = GetParam();
    const Image tile = FramedTile(shape.TileWidth, shape.TileHeight, ChannelOrder::Grey, 7);
    const Image want = cannyedge::DetectEdges(tile.View());
    const int width = shape.TileWidth * shape.Across;
    const int height = shape.TileHeight * shape.Down;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("cannyedge-large-" + std::to_string(::getpid()) + "-" + shape.Name);
    std::filesystem::create_directories(folder);
    const std::string in = (folder / "in.pgm").string();
    const std::string out = (folder / "out.pgm").string();
    {
        std::ofstream file(in, std::ios::binary);
        file << "P5 " << width << " " << height << " 255\n";
        std::string row(static_cast<std::size_t>(width), '\0');
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < shape.Across; ++x) {
                std::memcpy(row.data() + static_cast<std::size_t>(x) * shape.TileWidth,
                            tile.Row(y % shape.TileHeight),
                            static_cast<std::size_t>(shape.TileWidth));
            }
            file.write(row.data(), width);
        }
        ASSERT_TRUE(file.good());
    }
    cannyedge::WriteEdgeMap(in, out);
    std::filesystem::remove(in);

    std::ifstream map(out, std::ios::binary);
    std::string magic;
    int mapWidth = 0;
    int mapHeight = 0;
    int maximum = 0;
    map >> magic >> mapWidth >> mapHeight >> maximum;
    map.get();
    ASSERT_EQ(magic, "P5");
    ASSERT_EQ(mapWidth, width);
    ASSERT_EQ(mapHeight, height);
    std::string row(static_cast<std::size_t>(width), '\0');
    std::int64_t wrongRows = 0;
    int first = -1;
    for (int y = 0; y < height && map.read(row.data(), width); ++y) {
        const std::uint8_t* expected = want.Row(y % shape.TileHeight);
        for (int x = 0; x < shape.Across; ++x) {
            if (std::memcmp(row.data() + static_cast<std::size_t>(x) * shape.TileWidth, expected,
                            static_cast<std::size_t>(shape.TileWidth)) != 0) {
                first = first < 0 ? y : first;
                ++wrongRows;
                break;
            }
        }
    }
    EXPECT_TRUE(map.good()) << "the map ends early";
    map.close();
    std::filesystem::remove_all(folder);
    EXPECT_EQ(wrongRows, 0) << "first at row " << first << " of " << width << " x " << height;
}

const TShape GreyShapes[] = {Shapes[0], Shapes[1], Shapes[2]};

INSTANTIATE_TEST_SUITE_P(Shapes, LargeFileMap, ::testing::ValuesIn(GreyShapes),
                         [](const auto& info) { return std::string(info.param.Name); });

// ReadImage with a limit above MaxPixels reads a picture of more pixels, by
// rows straight into the image: a PGM of 16385 x 16384 whose row y holds y
// mod 251 at every seventh column, 255 elsewhere.
TEST(LargeFile, ReadImageTakesMoreThanMaxPixelsWhenAsked) {
    constexpr int Width = 16385;
    constexpr int Height = 16384;
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("cannyedge-large-" + std::to_string(::getpid()) + ".pgm");
    {
        std::ofstream out(path, std::ios::binary);
        out << "P5 " << Width << " " << Height << " 255\n";
        std::string row(Width, '\xff');
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; x += 7) {
                row[static_cast<std::size_t>(x)] = static_cast<char>(y % 251);
            }
            out.write(row.data(), Width);
        }
    }
    EXPECT_THROW(cannyedge::ReadImage(path.string()), cannyedge::FormatError);
    const Image image = cannyedge::ReadImage(path.string(), std::int64_t{Width} * Height);
    std::filesystem::remove(path);
    ASSERT_EQ(image.Width(), Width);
    ASSERT_EQ(image.Height(), Height);
    for (const int y : {0, 1, 250, 8191, Height - 1}) {
        for (const int x : {0, 1, 7, Width - 2, Width - 1}) {
            const std::uint8_t want = x % 7 == 0 ? static_cast<std::uint8_t>(y % 251) : 255;
            const std::uint8_t* pixel = image.Row(y) + 3 * static_cast<std::ptrdiff_t>(x);
            EXPECT_EQ(pixel[0], want) << x << ", " << y;
            EXPECT_EQ(pixel[1], want) << x << ", " << y;
            EXPECT_EQ(pixel[2], want) << x << ", " << y;
        }
    }
}

} // namespace
