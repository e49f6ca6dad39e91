// Writes the fuzz seed corpus: one small file for each variant the reader
// takes, made with the tests' fixture writer.

#include "BmpFixture.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using BmpFixture::FileLayout;

// The products are cut to a byte, so entry 7 is 3, 77, 248 (7 * 37 = 259 wraps to 3). The last
// byte, 255 - i, keeps entries distinct for the sizes used here, at most 16.
std::vector<BmpFixture::Color> Palette(std::size_t count) {
    std::vector<BmpFixture::Color> palette;
    for (std::size_t i = 0; i < count; ++i) {
        palette.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 11),
                           static_cast<std::uint8_t>(255 - i)});
    }
    return palette;
}

// A 5 x 3 picture of the given depth whose pixels all differ a little.
FileLayout Plain(int bits, std::uint32_t infoSize = 40) {
    FileLayout layout;
    layout.InfoSize = infoSize;
    layout.Width = 5;
    layout.Height = 3;
    layout.BitsPerPixel = static_cast<std::uint16_t>(bits);
    // Depths 1, 2 and 4 get a full palette of 2, 4 and 16 colours. Depth 8 also gets 16, far fewer
    // than the 256 its indices could name, so the pixel values have to be limited below.
    if (bits <= 8) {
        layout.Palette = Palette(std::size_t{1} << (bits < 4 ? bits : 4));
    }
    std::vector<std::vector<std::uint32_t>> rows;
    for (std::uint32_t y = 0; y < 3; ++y) {
        std::vector<std::uint32_t> row;
        for (std::uint32_t x = 0; x < 5; ++x) {
            // The factor spreads the small sum over three bytes: x = 4, y = 2 gives 54 * 0x010305
            // = 0x36A30E, the largest value, so bits 24 to 31 are zero in every pixel.
            row.push_back((x * 7 + y * 13) * 0x010305u);
        }
        rows.push_back(row);
    }
    // Palette pixels are indices and must be below the palette's size before they are packed. With
    // 16 colours 0x36A30E becomes 14; with two colours the result is a checkerboard, (x + y) % 2.
    if (bits <= 8) {
        for (auto& row : rows) {
            for (auto& value : row) {
                value %= static_cast<std::uint32_t>(layout.Palette.size());
            }
        }
    }
    layout.Pixels = BmpFixture::PackRows(rows, bits);
    return layout;
}

// Keeps the pixels of Plain and changes only how their bits are read. In the BMP format the masks
// follow a 40-byte info header but lie inside one of 52 or 56 bytes, which is why infoSize can be
// chosen too.
FileLayout Masked(int bits, std::uint32_t compression, std::vector<std::uint32_t> masks,
                  std::uint32_t infoSize = 40) {
    FileLayout layout = Plain(bits, infoSize);
    layout.Compression = compression;
    layout.Masks = std::move(masks);
    return layout;
}

// The codes go in as given, without PackRows, so the caller has to supply the padding, line ends
// and end mark, and colour indices below 16.
FileLayout Rle(bool fourBits, std::vector<std::uint8_t> codes) {
    FileLayout layout;
    layout.Width = 6;
    layout.Height = 4;
    layout.BitsPerPixel = fourBits ? 4 : 8;
    layout.Compression = fourBits ? BmpFixture::BiRle4 : BmpFixture::BiRle8;
    layout.Palette = Palette(16);
    layout.Pixels = std::move(codes);
    return layout;
}

// Works on its own copy of the layout and returns it, so a variant can be written as one
// expression inside the seed list.
template <typename Change>
FileLayout With(FileLayout layout, Change change) {
    change(layout);
    return layout;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Each name becomes a file name, so a repeated one would write to the same path twice. The
    // rle8 codes use every kind of step: a run of three 1s, the literals 2, 3, 4 with a pad byte,
    // a line end, a jump by (1, 1) that leaves row 1 unset, two 5s, a line end, six 7s and the end
    // mark.
    const std::vector<std::pair<std::string, FileLayout>> seeds{
        {"pal1", Plain(1)},
        {"pal2", Plain(2)},
        {"pal4", Plain(4)},
        {"pal8", Plain(8)},
        {"pal8-topdown", With(Plain(8), [](FileLayout& s) { s.Height = -s.Height; })},
        {"pal8-gap", With(Plain(8), [](FileLayout& s) { s.Gap = 6; })},
        {"pal8-core", Plain(8, 12)},
        {"pal4-os2-16", Plain(4, 16)},
        {"pal4-os2-64", Plain(4, 64)},
        {"pal8-v4", Plain(8, 108)},
        {"rgb16", Plain(16)},
        {"rgb16-565", Masked(16, BmpFixture::BiBitFields, {0xF800, 0x07E0, 0x001F})},
        {"rgb16-565-v3", Masked(16, BmpFixture::BiBitFields, {0xF800, 0x07E0, 0x001F}, 52)},
        {"rgb24", Plain(24)},
        {"rgb24-topdown-v5", With(Plain(24, 124), [](FileLayout& s) { s.Height = -s.Height; })},
        {"rgb32", Plain(32)},
        {"rgb32-101010", Masked(32, BmpFixture::BiBitFields, {0x3FF00000, 0x000FFC00, 0x000003FF})},
        {"rgb32-alpha",
         Masked(32, BmpFixture::BiAlphaBitFields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})},
        {"rgb32-alpha-v3",
         Masked(32, BmpFixture::BiBitFields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 56)},
        {"rle8", Rle(false, {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 1, 1, 2, 5, 0, 0, 6, 7, 0, 1})},
        {"rle4", Rle(true, {5, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 0, 2, 2, 1, 3, 0xAB, 0, 1})},
    };
    for (const auto& [name, layout] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name + ".bmp";
        // The first failure ends the program with status 1; seeds written before it stay in the
        // folder.
        if (!BmpFixture::WriteFile(path, BmpFixture::Build(layout))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
