// Pictures for the tests of the public library, laid out in memory the ways
// callers hold them.
#pragma once

#include <cannyedge/Image.h>
#include <cstdint>
#include <string>
#include <vector>

// An RGB picture with edges of every direction: a disc, a bar, a ramp and
// some noise, different for every seed.
cannyedge::Image TestPicture(int width, int height, unsigned seed);

// A grey picture of the same kind.
cannyedge::Image GreyTestPicture(int width, int height, unsigned seed);

// rgb's pixels (an RGB or Grey image) copied into a buffer of its own in the
// given order, rows padding bytes longer than needed, top row first or
// bottom-up, and every byte that is not a colour (padding, a fourth byte)
// set to filler.
class TLaidOut {
public:
    TLaidOut(const cannyedge::Image& rgb, cannyedge::ChannelOrder order, int padding, bool bottomUp,
             std::uint8_t filler = 0x5A);
    TLaidOut(const TLaidOut&) = delete;
    TLaidOut& operator=(const TLaidOut&) = delete;

    const cannyedge::ImageView& View() const { return ViewValue; }

private:
    std::vector<std::uint8_t> Bytes;
    cannyedge::ImageView ViewValue;
};

// A caller's edge map buffer of width x height with rows padding bytes
// longer, filled with a sentinel byte so that writes outside the map show.
class TEdgeBuffer {
public:
    static constexpr std::uint8_t Sentinel = 0xC3;

    TEdgeBuffer(int width, int height, int padding, bool bottomUp);

    std::uint8_t* Data() { return Bytes.data() + FirstRow; }
    std::ptrdiff_t Stride() const { return StrideValue; }
    // The map read back as a Grey image, top row first.
    cannyedge::Image Map() const;
    // True when no byte outside the map's width x height changed.
    bool MarginsUntouched() const;
    // True when no byte at all changed.
    bool Untouched() const;

private:
    int Width;
    int Height;
    std::ptrdiff_t RowLength;
    std::ptrdiff_t StrideValue;
    std::ptrdiff_t FirstRow;
    std::vector<std::uint8_t> Bytes;
};

// Byte for byte: size, order and every pixel.
bool SameImage(const cannyedge::Image& a, const cannyedge::Image& b);

// A test picture (of the seed) inside a flat frame eight pixels wide, in
// order (Grey, or RGB colours in any order): nothing of the pass crosses a
// flat frame (its gradients are 0, so no trace or run passes through it), so
// each tile of a picture of such tiles has the tile's own map.
cannyedge::Image FramedTile(int width, int height, cannyedge::ChannelOrder order, unsigned seed);

// tile repeated across times along each row and down times down the picture.
cannyedge::Image Tiled(const cannyedge::Image& tile, int across, int down);

// Where the edge map of a tiled picture first differs from tileMap repeated,
// as "row R, tile T of N", and how many tiles differ; "" and 0 when none does.
struct TTileDifference {
    std::string First;
    std::int64_t Tiles = 0;
};
TTileDifference CompareTiles(const cannyedge::Image& map, const cannyedge::Image& tileMap);
