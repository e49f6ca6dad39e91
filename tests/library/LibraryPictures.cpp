/*
 * Builds the synthetic pictures and caller-style buffers for the library's tests, and compares
 * what comes back. A seeded RGB picture is the root of the rest: the grey picture picks from its
 * channels, a framed tile sets either kind inside a flat border, and tiling repeats such a tile.
 * Other channel orders, row paddings and row directions are made by copying an image into a
 * separate byte buffer with a view over it. Edge map buffers start full of a sentinel byte, so a
 * later scan can tell which bytes were written.
 */
#include "LibraryPictures.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

using cannyedge::ChannelOrder;
using cannyedge::Image;

namespace {

// Colour channels of an order: where red, green and blue go, and whether a
// fourth byte follows.
struct TPlaces {
    int Red;
    int Green;
    int Blue;
};

// Grey sends all three colours to byte 0, so a caller that writes red, green and blue in turn
// keeps the last one; from a grey source the three are equal. Any order not listed is taken as
// blue first.
TPlaces PlacesOf(ChannelOrder order) {
    switch (order) {
    case ChannelOrder::Grey:
        return {0, 0, 0};
    case ChannelOrder::RGB:
    case ChannelOrder::RGBA:
    case ChannelOrder::RGBX:
        return {0, 1, 2};
    default:
        return {2, 1, 0};
    }
}

} // namespace

Image TestPicture(int width, int height, unsigned seed) {
    Image picture(width, height, ChannelOrder::RGB);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    const int cx = width / 3 + static_cast<int>(seed % 7);
    const int cy = height / 2;
    // For 32 x 48 and seed 7 the disc has centre (10, 24) and radius 32 / 4 + 2 = 10, and the bar
    // covers columns 22 to 28.
    const int radius = std::min(width, height) / 4 + 2;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.Row(y);
        for (int x = 0; x < width; ++x) {
            const bool disc = (x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius;
            const bool bar =
                x > width * 2 / 3 && x < width * 2 / 3 + 6 + static_cast<int>(seed % 5);
            const int ramp = 255 * (x + y) / (width + height);
            const int base[3] = {disc ? 220 : ramp / 2, bar ? 40 : 90 + ramp / 3,
                                 disc ? 60 : 180 - ramp / 2};
            // The noise is drawn in row, column, channel order from one generator, so reordering
            // these loops changes every picture. Without the clamp a base of 0 with noise -12
            // would wrap to 244.
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] =
                    static_cast<std::uint8_t>(std::clamp(base[c] + noise(random), 0, 255));
        }
    }
    return picture;
}

Image GreyTestPicture(int width, int height, unsigned seed) {
    const Image rgb = TestPicture(width, height, seed);
    Image grey(width, height, ChannelOrder::Grey);
    // The channel changes with x + y, so neighbours come from different ones: pixel (1, 1) takes
    // byte 3 + 2 = 5, its blue.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey.Row(y)[x] = rgb.Row(y)[3 * x + (x + y) % 3];
    return grey;
}

TLaidOut::TLaidOut(const Image& rgb, ChannelOrder order, int padding, bool bottomUp,
                   std::uint8_t filler) {
    const int size = cannyedge::BytesPerPixel(order);
    const std::ptrdiff_t rowLength = static_cast<std::ptrdiff_t>(rgb.Width()) * size + padding;
    Bytes.assign(static_cast<std::size_t>(rowLength * rgb.Height()), filler);
    const TPlaces places = PlacesOf(order);
    const bool fromGrey = rgb.Order() == ChannelOrder::Grey;
    for (int y = 0; y < rgb.Height(); ++y) {
        // Bottom-up puts the top row last in memory. With 3 rows of 10 bytes the view starts at
        // byte 20 with stride -10, and row 2 is found at byte 0.
        std::uint8_t* row = Bytes.data() + (bottomUp ? rgb.Height() - 1 - y : y) * rowLength;
        for (int x = 0; x < rgb.Width(); ++x) {
            const std::uint8_t* in = rgb.Row(y) + (fromGrey ? x : 3 * x);
            std::uint8_t* out = row + x * size;
            out[places.Red] = in[0];
            out[places.Green] = in[fromGrey ? 0 : 1];
            out[places.Blue] = in[fromGrey ? 0 : 2];
        }
    }
    // With no rows there is no last row to point at, so the offset stays 0 rather than going
    // negative.
    const std::uint8_t* top =
        Bytes.data() + (bottomUp && rgb.Height() > 0 ? (rgb.Height() - 1) * rowLength : 0);
    ViewValue = {top, rgb.Width(), rgb.Height(), bottomUp ? -rowLength : rowLength, order};
}

// The initialisers build on each other in the order the members are declared: RowLength must come
// before the stride, the first row and the buffer size.
TEdgeBuffer::TEdgeBuffer(int width, int height, int padding, bool bottomUp)
    : Width(width), Height(height), RowLength(width + padding),
      StrideValue(bottomUp ? -RowLength : RowLength),
      FirstRow(bottomUp && height > 0 ? (height - 1) * RowLength : 0),
      // A whole row of margin before and after the map.
      Bytes(static_cast<std::size_t>(RowLength * (height + 2)), Sentinel) {
    // Steps over the leading margin row. Three bottom-up rows of 10 bytes then lie at 30, 20 and
    // 10 in a buffer of 50.
    FirstRow += RowLength;
}

Image TEdgeBuffer::Map() const {
    Image map(Width, Height, ChannelOrder::Grey);
    for (int y = 0; y < Height; ++y)
        std::memcpy(map.Row(y), Bytes.data() + FirstRow + y * StrideValue,
                    static_cast<std::size_t>(Width));
    return map;
}

bool TEdgeBuffer::MarginsUntouched() const {
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(Bytes.size()); ++i) {
        // Rows are counted as they lie in memory, so the check is the same for both directions: -1
        // is the leading margin, Height the trailing one.
        const std::ptrdiff_t row = i / RowLength - 1;
        const bool inside = row >= 0 && row < Height && i % RowLength < Width;
        if (!inside && Bytes[static_cast<std::size_t>(i)] != Sentinel)
            return false;
    }
    return true;
}

bool TEdgeBuffer::Untouched() const {
    return std::all_of(Bytes.begin(), Bytes.end(), [](std::uint8_t b) { return b == Sentinel; });
}

bool SameImage(const Image& a, const Image& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Order() != b.Order())
        return false;
    return std::equal(a.Data(), a.Data() + a.Stride() * a.Height(), b.Data());
}

Image FramedTile(int width, int height, ChannelOrder order, unsigned seed) {
    constexpr int Frame = 8;
    constexpr std::uint8_t FrameGrey = 90;
    const Image inner = order == ChannelOrder::Grey
                            ? GreyTestPicture(width - 2 * Frame, height - 2 * Frame, seed)
                            : TestPicture(width - 2 * Frame, height - 2 * Frame, seed);
    // Brings the RGB picture into the wanted order. In a four-byte order the spare byte gets the
    // default filler 0x5A, which is 90, the same as in the frame.
    const TLaidOut laidOut(inner, order, 0, false);
    Image tile(width, height, order);
    std::memset(tile.Data(), FrameGrey, static_cast<std::size_t>(tile.Stride()) * height);
    const int bytes = cannyedge::BytesPerPixel(order);
    for (int y = 0; y < inner.Height(); ++y) {
        std::memcpy(tile.Row(y + Frame) + Frame * bytes,
                    laidOut.View().Data + y * laidOut.View().Stride,
                    static_cast<std::size_t>(inner.Width()) * bytes);
    }
    return tile;
}

Image Tiled(const Image& tile, int across, int down) {
    Image picture(tile.Width() * across, tile.Height() * down, tile.Order());
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < across; ++x) {
            // Stepping by the tile's stride relies on image rows without padding, so that the
            // tiles join up exactly.
            std::memcpy(picture.Row(y) + x * tile.Stride(), tile.Row(y % tile.Height()),
                        static_cast<std::size_t>(tile.Stride()));
        }
    }
    return picture;
}

// The map's size must be a whole multiple of the tile's. Tiles are visited left to right within
// each band, so First names the first differing tile in that order, with row and tile counted from
// 0.
TTileDifference CompareTiles(const Image& map, const Image& tileMap) {
    const int across = map.Width() / tileMap.Width();
    TTileDifference difference;
    for (int top = 0; top < map.Height(); top += tileMap.Height()) {
        for (int x = 0; x < across; ++x) {
            for (int y = 0; y < tileMap.Height(); ++y) {
                const std::uint8_t* got = map.Row(top + y) + x * tileMap.Stride();
                if (std::memcmp(got, tileMap.Row(y), static_cast<std::size_t>(tileMap.Stride())) !=
                    0) {
                    if (difference.Tiles++ == 0) {
                        difference.First = "row " + std::to_string(top + y) + ", tile " +
                                           std::to_string(x) + " of " + std::to_string(across);
                    }
                    // One differing row is enough: going on would count the same tile again.
                    break;
                }
            }
        }
    }
    return difference;
}
