/*
 * Splits the picture into square tiles, decides from hashes what each one shows, then paints pixel
 * by pixel from that description. MakeTile settles kind, colours and shapes once per tile;
 * PaintTile turns a position into a colour, and Channel adds grain and rounds to a byte. All
 * randomness comes from PixelHash over positions and seeds, so the same size and seed give the
 * same picture and the order of painting does not matter.
 */
#include "PhotoMosaic.h"

#include "PictureCanvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int TileSize = 320;

// Keeps the top 53 bits, as many as a double holds exactly, and scales them to 0 or more and below
// 1.
double Unit(std::uint64_t h) {
    return static_cast<double>(h >> 11) * 0x1.0p-53;
}

// Smooth noise in 0..1: hashed lattice values, interpolated with a smoothstep.
double ValueNoise(double x, double y, double scale, std::uint64_t seed) {
    const double fx = x / scale;
    const double fy = y / scale;
    const double x0 = std::floor(fx);
    const double y0 = std::floor(fy);
    // Adding 2^20 keeps the index from going negative before the unsigned cast, for cells down to
    // -1048576.
    const auto ix = static_cast<std::uint64_t>(static_cast<std::int64_t>(x0) + (1 << 20));
    const auto iy = static_cast<std::uint64_t>(static_cast<std::int64_t>(y0) + (1 << 20));
    const double tx = fx - x0;
    const double ty = fy - y0;
    // The weight has zero slope at 0 and 1, so no creases show along the lattice lines. At tx =
    // 0.25 it is 0.0625 * 2.5 = 0.15625.
    const double sx = tx * tx * (3 - 2 * tx);
    const double sy = ty * ty * (3 - 2 * ty);
    const double a = Unit(PixelHash(ix, iy, seed));
    const double b = Unit(PixelHash(ix + 1, iy, seed));
    const double c = Unit(PixelHash(ix, iy + 1, seed));
    const double d = Unit(PixelHash(ix + 1, iy + 1, seed));
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Three layers, each at half the scale of the one before and with its own seed. The weights add up
// to 1, so the sum stays within 0..1.
double Fractal(double x, double y, double scale, std::uint64_t seed) {
    return 0.55 * ValueNoise(x, y, scale, seed) + 0.3 * ValueNoise(x, y, scale / 2, seed + 1) +
           0.15 * ValueNoise(x, y, scale / 4, seed + 2);
}

struct TRgb {
    double R = 0;
    double G = 0;
    double B = 0;
};

TRgb Mix(const TRgb& a, const TRgb& b, double t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

// Channels lie from 40 to just under 220, so clouds of up to 20 levels and grain of up to 4 do not
// reach the clamp in Channel.
TRgb RandomColour(std::uint64_t h) {
    return {40 + 180 * Unit(PixelHash(h, 1, 7)), 40 + 180 * Unit(PixelHash(h, 2, 7)),
            40 + 180 * Unit(PixelHash(h, 3, 7))};
}

struct TShape {
    bool Disc = true;
    double Cx = 0;
    double Cy = 0;
    double Rx = 0; // radius, or half width
    double Ry = 0; // half height
    TRgb Colour;
};

// One tile of the mosaic and what it shows.
struct TTile {
    int Kind = 0;
    std::uint64_t Seed = 0;
    TRgb First;
    TRgb Second;
    double Angle = 0;
    double Frequency = 0;
    // Filled for every tile, but PaintTile reads it only for kind 2.
    std::vector<TShape> Shapes;
};

TTile MakeTile(int tx, int ty, std::uint64_t seed) {
    TTile tile;
    tile.Seed = PixelHash(static_cast<std::uint64_t>(tx), static_cast<std::uint64_t>(ty), seed);
    tile.Kind = static_cast<int>(tile.Seed % 5);
    tile.First = RandomColour(tile.Seed);
    tile.Second = RandomColour(tile.Seed + 99);
    tile.Angle = 3.14159 * Unit(PixelHash(tile.Seed, 4, 4));
    tile.Frequency = 0.15 + 0.6 * Unit(PixelHash(tile.Seed, 5, 5));
    // Gives 3 to 8 shapes.
    const int shapes = 3 + static_cast<int>(tile.Seed % 6);
    for (int k = 0; k < shapes; ++k) {
        const std::uint64_t h = PixelHash(tile.Seed, static_cast<std::uint64_t>(k), 11);
        TShape shape;
        shape.Disc = (h & 1) != 0;
        // The centre lies inside the tile but the shape may reach past its edge, where it is cut
        // off, since neighbours do not paint it.
        shape.Cx = TileSize * Unit(PixelHash(h, 1, 1));
        shape.Cy = TileSize * Unit(PixelHash(h, 2, 2));
        shape.Rx = 10 + 80 * Unit(PixelHash(h, 3, 3));
        shape.Ry = 10 + 80 * Unit(PixelHash(h, 4, 4));
        shape.Colour = RandomColour(h);
        tile.Shapes.push_back(shape);
    }
    return tile;
}

// Coverage of a shape at a point, with an edge about a pixel and a half soft
// as a lens would leave it.
double Coverage(const TShape& shape, double x, double y) {
    // Distance beyond the outline, negative inside. The result is 1 at -0.75, 0.5 on the outline
    // and 0 at 0.75, which makes the soft edge 1.5 pixels wide.
    double outside = 0;
    if (shape.Disc) {
        outside = std::hypot(x - shape.Cx, y - shape.Cy) - shape.Rx;
    } else {
        outside = std::max(std::abs(x - shape.Cx) - shape.Rx, std::abs(y - shape.Cy) - shape.Ry);
    }
    return std::clamp(0.5 - outside / 1.5, 0.0, 1.0);
}

// x and y count from the tile's corner and place gradients and shapes; gx and gy are picture
// coordinates and feed the noise.
TRgb PaintTile(const TTile& tile, double x, double y, double gx, double gy) {
    switch (tile.Kind) {
    case 0: { // sky: a gradient with faint clouds
        const TRgb base = Mix(tile.First, tile.Second, y / TileSize);
        const double cloud = 40 * (Fractal(gx, gy, 90, tile.Seed) - 0.5);
        return {base.R + cloud, base.G + cloud, base.B + cloud};
    }
    case 1: // terrain seen from afar
        return Mix(tile.First, tile.Second, Fractal(gx, gy, 60, tile.Seed));
    case 2: { // objects in front of a soft background
        TRgb colour = Mix(tile.First, tile.Second, x / TileSize);
        // Later shapes cover earlier ones.
        for (const TShape& shape : tile.Shapes) {
            colour = Mix(colour, shape.Colour, Coverage(shape, x, y));
        }
        return colour;
    }
    case 3: { // woven or grained material
        // u is the position across the threads, turned by Angle. The noise shifts the phase by up
        // to 4 radians, which bends them, and the mix stays between 0.1 and 0.9.
        const double u = x * std::cos(tile.Angle) + y * std::sin(tile.Angle);
        const double wave = std::sin(tile.Frequency * u + 4 * Fractal(gx, gy, 40, tile.Seed));
        return Mix(tile.First, tile.Second, 0.5 + 0.4 * wave);
    }
    default: { // foliage: fine, busy detail
        const double leaf = Fractal(gx, gy, 6, tile.Seed);
        return Mix({20, 50, 15}, {110, 170, 60}, leaf);
    }
    }
}

std::uint8_t Channel(double value, std::uint64_t noise) {
    // Triangular sensor noise of up to four levels.
    const double grain = static_cast<double>(noise & 0xFF) / 64.0 +
                         static_cast<double>((noise >> 8) & 0xFF) / 64.0 - 4.0;
    // Clamped before the cast, since a value outside 0..255 would otherwise wrap to a far-off
    // level.
    return static_cast<std::uint8_t>(std::clamp(std::lround(value + grain), 0L, 255L));
}

} // namespace

TBitmap MakePhotoMosaic(int width, int height, std::uint64_t seed) {
    // Rounds up so that a partial tile covers the rest: 1000 pixels need 4 tiles.
    const int tilesAcross = (width + TileSize - 1) / TileSize;
    const int tilesDown = (height + TileSize - 1) / TileSize;
    std::vector<TTile> tiles;
    for (int ty = 0; ty < tilesDown; ++ty) {
        for (int tx = 0; tx < tilesAcross; ++tx) {
            tiles.push_back(MakeTile(tx, ty, seed));
        }
    }
    return PaintPicture(width, height, [&](int x, int y) {
        // The index follows the order in which the tiles were pushed, row after row.
        const TTile& tile =
            tiles[static_cast<std::size_t>((y / TileSize) * tilesAcross + x / TileSize)];
        const TRgb c = PaintTile(tile, x % TileSize, y % TileSize, x, y);
        const std::uint64_t noise =
            PixelHash(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y), seed + 17);
        // Each channel reads its own 16 bits of the hash, so the grain differs between colours.
        return TColor{Channel(c.B, noise), Channel(c.G, noise >> 16), Channel(c.R, noise >> 32)};
    });
}
