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
