// The pass over pictures of more than 2^31 pixels (or bytes), where an index
// or offset held in 32 bits would wrap: one framed tile repeated across and
// down, whose every tile must have the tile's own map. Run only when asked
// (ctest -L large with CANNY_LARGE_TESTS): each takes some 10 GB.
#include "LibraryPictures.h"

#include <cannyedge/Detect.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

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

} // namespace
