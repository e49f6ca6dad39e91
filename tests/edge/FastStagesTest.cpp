// Each stage function, in the fast form the pass uses, against the plain form
// kept in edge/reference, on planes filled at random and on planes laid out to
// make the walks go far.
#include "Definition.h"
#include "EdgeBits.h"
#include "EveryTarget.h"
#include "MagnitudeKey.h"
#include "PixelRows.h"
#include "PlaneGrid.h"
#include "Reference.h"
#include "Rows.h"
#include "Standalone.h"
#include "TestPictures.h"
#include "ThinRuns.h"
#include "WriteBackRows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace Edge;

// Every size up to 9 x 9, then widths on both sides of the vector lengths.
std::vector<TSize> ComparisonSizes() {
    std::vector<TSize> sizes;
    for (int height = 0; height <= 9; ++height)
        for (int width = 0; width <= 9; ++width)
            sizes.push_back({height, width});
    // Rows of thousands of columns are thinned a stretch of columns at a time.
    for (const int width :
         {15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200, 300, 513, 4200, 8300})
        sizes.push_back({11, width});
    sizes.push_back({70, 3});
    return sizes;
}

// A size and the code a case lays its bands along.
std::string DescribeBands(std::int32_t code, const TSize& size) {
    return "code " + std::to_string(code) + " " + Describe(size);
}

class FastStage : public EveryTarget {};

TEST_P(FastStage, SmoothingMatchesThePlainLoop) {
    std::mt19937 random(1);
    for (const TSize& size : ComparisonSizes()) {
        TGrid<std::int32_t> gray(size.Height, size.Width);
        for (int row = 0; row < size.Height; ++row)
            for (int col = 0; col < size.Width; ++col)
                gray(row, col) =
                    random() % 4 == 0 ? 255 : static_cast<std::int32_t>(random() % 256);
        TGrid<std::int32_t> fast(size.Height, size.Width, -1);
        TGrid<std::int32_t> plain(size.Height, size.Width, -1);
        Standalone::SmoothLuminance(gray.Plane(), fast.Plane(), size.Height, size.Width);
        Reference::SmoothLuminance(gray.Plane(), plain.Plane(), size.Height, size.Width);
        EXPECT_EQ(fast.AllCells(), plain.AllCells()) << Describe(size);
    }
}

// The pass smooths rows of bytes in lanes of its own width; the sums of bright
// rows come close to the largest sum those lanes hold. Each row is exactly as
// long as its pixels, so that a read past its end shows under the sanitizer.
TEST_P(FastStage, SmoothingOfByteRowsMatchesThePlainLoop) {
    std::mt19937 random(13);
    enum class TFill { Random, Bright, White };
    // Widths around the vector lengths, and rows smoothed a stretch of some
    // hundred columns at a time whose last stretch is shorter than a vector.
    std::vector<int> widths;
    for (int width = 0; width <= 80; ++width)
        widths.push_back(width);
    for (const int width : {200, 513, 514, 515, 516, 517, 518, 520, 530, 547, 548, 1027, 1028, 1029,
                            1030, 1040, 1100})
        widths.push_back(width);
    for (const TFill fill : {TFill::Random, TFill::Bright, TFill::White}) {
        for (const int width : widths) {
            TGrid<std::int32_t> gray(5, width);
            std::vector<std::vector<std::uint8_t>> bytes(5, std::vector<std::uint8_t>(width));
            for (int row = 0; row < 5; ++row) {
                for (int col = 0; col < width; ++col) {
                    const auto value = fill == TFill::White ? 255
                                       : fill == TFill::Bright
                                           ? 240 + static_cast<int>(random() % 16)
                                           : static_cast<int>(random() % 256);
                    gray(row, col) = value;
                    bytes[row][col] = static_cast<std::uint8_t>(value);
                }
            }
            TGrid<std::int32_t> plain(5, width, -1);
            Reference::SmoothLuminance(gray.Plane(), plain.Plane(), 5, width);
            const std::uint8_t* rows[5];
            for (int row = 0; row < 5; ++row)
                rows[row] = bytes[row].data();
            std::vector<std::uint8_t> fast(width, 7);
            Rows::Smooth(rows, width, fast.data());
            for (int col = 0; col < width; ++col) {
                // Columns 2 to width - 3 are smoothed; the loop leaves the rest.
                const int expected = col >= 2 && col < width - 2 ? plain(2, col) : 7;
                EXPECT_EQ(fast[col], expected)
                    << "width " << width << " column " << col << " fill " << static_cast<int>(fill);
            }
        }
    }
}

TEST_P(FastStage, GradientsMatchThePlainLoop) {
    std::mt19937 random(2);
    for (const TSize& size : ComparisonSizes()) {
        // Extremes side by side give the largest gradients of either sign.
        for (const std::vector<std::int32_t>& values :
             {std::vector<std::int32_t>{0, 255}, std::vector<std::int32_t>{0, 1, 2, 3, 250, 255},
              std::vector<std::int32_t>{100, 101, 173, 66, 250, 0}}) {
            TGrid<std::int32_t> edge(size.Height, size.Width);
            FillFrom(edge, values, random);
            TGrid<float> fastMagnitude(size.Height, size.Width, -1.0f);
            TGrid<float> plainMagnitude(size.Height, size.Width, -1.0f);
            TGrid<std::int32_t> fastDirection(size.Height, size.Width, -1);
            TGrid<std::int32_t> plainDirection(size.Height, size.Width, -1);
            Standalone::ComputeGradients(edge.Plane(), fastMagnitude.Plane(), fastDirection.Plane(),
                                         size.Height, size.Width);
            Reference::ComputeGradients(edge.Plane(), plainMagnitude.Plane(),
                                        plainDirection.Plane(), size.Height, size.Width);
            EXPECT_EQ(BitPatterns(fastMagnitude), BitPatterns(plainMagnitude)) << Describe(size);
            EXPECT_EQ(fastDirection.AllCells(), plainDirection.AllCells()) << Describe(size);
        }
    }
}

// A 3 x 3 neighbourhood of bytes, rows a, b and c from above, columns 0 to 2
// from the left, whose gradient is (gx, gy), or none if no neighbourhood has
// it. Gx + Gy is twice a sum of cells, so Gx and Gy have the same parity. The edge cells b0 and b2
// give Gx an even part of at most 510 in size, a1 and c1 the same to Gy; the corners give the rest,
// u to Gx and v to Gy, through a2 - c0 = (u + v) / 2 and c2 - a0 = (u - v) / 2, each at most 255 in
// size. The edge cells giving all they can leaves the corners the least, so every gradient that
// some neighbourhood has is made: 1,822,741 of them, which is what adding up the reaches of the
// eight cells one after another counts.
using TNeighbourhood = std::array<std::array<std::uint8_t, 3>, 3>;

std::optional<TNeighbourhood> NeighbourhoodOf(int gx, int gy) {
    if ((gx - gy) % 2 != 0)
        return std::nullopt;
    const auto edgePart = [](int g) { return std::clamp(g - g % 2, -510, 510); };
    const int e = edgePart(gx);
    const int f = edgePart(gy);
    const int p = (gx - e + gy - f) / 2;
    const int q = (gx - e - gy + f) / 2;
    if (std::abs(p) > 255 || std::abs(q) > 255)
        return std::nullopt;
    const auto cell = [](int value) { return static_cast<std::uint8_t>(std::max(value, 0)); };
    return TNeighbourhood{{{cell(-q), cell(f / 2), cell(p)},
                           {cell(-e / 2), 0, cell(e / 2)},
                           {cell(-p), cell(-f / 2), cell(q)}}};
}

// Gx and Gy of the middle row's pixel x, by the masks.
std::pair<int, int> GradientAt(const std::uint8_t* const* rows, int x) {
    int gx = 0;
    int gy = 0;
    for (int m = 0; m < 3; ++m) {
        for (int o = 0; o < 3; ++o) {
            gx += GxMask[m][o] * rows[m][x + o - 1];
            gy += GyMask[m][o] * rows[m][x + o - 1];
        }
    }
    return {gx, gy};
}

// Three rows for one call of GradientKeys, neighbourhood k at columns 3k to
// 3k + 2, so that pixel 3k + 1 has its gradient and the pixels between have
// mixtures; its centre b1, which its own gradient does not read, and the rows'
// slack random. Beside them the plain stage's
// magnitude and code index of every pixel of the middle row.
struct TGradientRows {
    int Width = 0;
    std::vector<std::uint8_t> Cells[3];
    std::vector<float> Magnitude;
    std::vector<std::uint8_t> Index;
    std::size_t Made = 0;
};

// Every gradient a neighbourhood has, Gy fastest, in rows of many lengths:
// whole vectors and every kind of tail.
const std::vector<TGradientRows>& EveryGradientRows() {
    static const std::vector<TGradientRows> all = [] {
        std::vector<TNeighbourhood> made;
        for (int gx = -1020; gx <= 1020; ++gx)
            for (int gy = -1020; gy <= 1020; ++gy)
                if (const std::optional<TNeighbourhood> cells = NeighbourhoodOf(gx, gy))
                    made.push_back(*cells);
        std::mt19937 random(21);
        std::vector<TGradientRows> rows;
        const int lengths[] = {2731, 1, 1000, 2, 100, 5, 21, 6, 16, 11};
        for (std::size_t first = 0; first < made.size();) {
            const std::size_t count = std::min<std::size_t>(
                static_cast<std::size_t>(lengths[rows.size() % std::size(lengths)]),
                made.size() - first);
            TGradientRows& row = rows.emplace_back();
            row.Width = static_cast<int>(3 * count);
            row.Made = count;
            for (int m = 0; m < 3; ++m) {
                row.Cells[m].resize(static_cast<std::size_t>(row.Width + Rows::GradientSlack));
                for (std::uint8_t& cell : row.Cells[m])
                    cell = static_cast<std::uint8_t>(random());
                for (std::size_t k = 0; k < count; ++k)
                    for (int o = 0; o < 3; ++o)
                        if (m != 1 || o != 1)
                            row.Cells[m][3 * k + o] = made[first + k][m][o];
            }
            TGrid<std::int32_t> edge(3, row.Width);
            for (int m = 0; m < 3; ++m)
                for (int col = 0; col < row.Width; ++col)
                    edge(m, col) = row.Cells[m][col];
            TGrid<float> magnitude(3, row.Width);
            TGrid<std::int32_t> direction(3, row.Width);
            Reference::ComputeGradients(edge.Plane(), magnitude.Plane(), direction.Plane(), 3,
                                        row.Width);
            for (int col = 0; col < row.Width; ++col) {
                row.Magnitude.push_back(magnitude(1, col));
                row.Index.push_back(static_cast<std::uint8_t>(CodeIndex(direction(1, col))));
            }
            first += count;
        }
        return rows;
    }();
    return all;
}

TEST(GradientNeighbourhoods, HaveTheirGradientsTheExtremesAndBothSignsOfGyAmongThem) {
    std::size_t made = 0;
    for (const TGradientRows& row : EveryGradientRows())
        made += row.Made;
    EXPECT_EQ(made, 1822741u);
    struct TCase {
        int Gx, Gy;
        bool Exists;
    };
    for (const TCase c :
         {TCase{0, 0, true}, TCase{1020, 0, true}, TCase{-1020, 0, true}, TCase{0, 1020, true},
          TCase{0, -1020, true}, TCase{1020, 510, true}, TCase{-1020, -510, true},
          TCase{510, -1020, true}, TCase{765, 765, true}, TCase{-765, 765, true},
          TCase{1, -1, true}, TCase{-1019, -1, true}, TCase{1018, 0, true}, TCase{0, -1, false},
          TCase{1020, 512, false}, TCase{767, 765, false}}) {
        const std::optional<TNeighbourhood> cells = NeighbourhoodOf(c.Gx, c.Gy);
        ASSERT_EQ(cells.has_value(), c.Exists) << c.Gx << ", " << c.Gy;
        if (!cells)
            continue;
        const std::uint8_t* rows[3] = {(*cells)[0].data(), (*cells)[1].data(), (*cells)[2].data()};
        EXPECT_EQ(GradientAt(rows, 1), std::make_pair(c.Gx, c.Gy));
    }
}

// The pass's gradient loop against the plain stage, for every possible
// gradient in every lane of a vector and across its blocks, with thresholds
// that magnitudes meet exactly (1020 is the magnitude of (1020, 0)), just miss
// and never reach, up to the largest a caller may give; each row's first and
// last pixel and what lies past them are left alone.
TEST_P(FastStage, GradientKeysOfEveryPossibleGradientMatchThePlainStage) {
    const TThresholds thresholds[] = {
        {30, 60},     {0, 0},       {1, 2},          {1020, 1442},
        {1442, 1443}, {2047, 2048}, {2048, 1 << 30}, {INT32_MAX, INT32_MAX}};
    constexpr std::uint16_t KeyLeft = 0xBEEF;
    constexpr std::uint8_t FlagsLeft = 0xEE;
    for (const TThresholds& limits : thresholds) {
        for (const bool withFlags : {true, false}) {
            if (!withFlags && limits != TThresholds{})
                continue;
            for (const TGradientRows& row : EveryGradientRows()) {
                const std::uint8_t* rows[3] = {row.Cells[0].data(), row.Cells[1].data(),
                                               row.Cells[2].data()};
                const auto width = static_cast<std::size_t>(row.Width);
                std::vector<std::uint16_t> keys(width + Rows::GradientSlack, KeyLeft);
                std::vector<std::uint8_t> flags(width + Rows::GradientSlack, FlagsLeft);
                Rows::GradientKeys(rows, row.Width, keys.data(), withFlags ? flags.data() : nullptr,
                                   limits);
                for (std::size_t x = 0; x < keys.size(); ++x) {
                    const bool inside = x >= 1 && x + 1 < width;
                    const float magnitude = inside ? row.Magnitude[x] : 0.0f;
                    const auto above = [&](int t) { return magnitude > static_cast<float>(t); };
                    const int expectedFlags =
                        !inside || !withFlags
                            ? FlagsLeft
                            : row.Index[x] | (above(limits.Lower) ? Rows::QualifiesFlag : 0) |
                                  (above(limits.Upper) ? Rows::StrongFlag : 0);
                    const auto where = [&] {
                        const auto [gx, gy] =
                            inside ? GradientAt(rows, static_cast<int>(x)) : std::pair{0, 0};
                        return "width " + std::to_string(width) + " pixel " + std::to_string(x) +
                               " gradient " + std::to_string(gx) + ", " + std::to_string(gy) +
                               " thresholds " + std::to_string(limits.Lower) + "/" +
                               std::to_string(limits.Upper);
                    };
                    ASSERT_EQ(keys[x], inside ? MagnitudeKey(magnitude) : KeyLeft) << where();
                    ASSERT_EQ(flags[x], expectedFlags) << where();
                }
            }
        }
    }
}

// Rows in every layout the pass reads, each exactly as long as its pixels, so
// that a read past the end shows under the address sanitizer.
TEST_P(FastStage, LuminanceOfEveryPixelLayoutMatchesTheDefinition) {
    std::mt19937 random(11);
    struct TLayout {
        TChannels Channels;
        int Blue, Green, Red;
    };
    for (const TLayout layout :
         {TLayout{TChannels::Bgr, 0, 1, 2}, TLayout{TChannels::Rgb, 2, 1, 0},
          TLayout{TChannels::Bgrx, 0, 1, 2}, TLayout{TChannels::Rgbx, 2, 1, 0},
          TLayout{TChannels::Grey, 0, 0, 0}}) {
        const int size = BytesPerPixel(layout.Channels);
        for (const TSize& shape : ComparisonSizes()) {
            const int width = shape.Width;
            // Bright pixels make the largest weighted sums.
            std::vector<std::uint8_t> row(static_cast<std::size_t>(width * size));
            for (std::uint8_t& byte : row)
                byte = random() % 3 == 0 ? 255 : static_cast<std::uint8_t>(random());
            std::vector<std::int32_t> gray(static_cast<std::size_t>(width), -1);
            std::vector<std::int32_t> edge(static_cast<std::size_t>(width), -1);
            Rows::Luminance(row.data(), layout.Channels, width, gray.data(), edge.data());
            std::vector<std::int32_t> expected;
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* pixel = row.data() + size * x;
                expected.push_back(Definition::Luminance(pixel[layout.Blue], pixel[layout.Green],
                                                         pixel[layout.Red]));
            }
            EXPECT_EQ(gray, expected) << static_cast<int>(layout.Channels) << " " << width;
            EXPECT_EQ(edge, expected) << static_cast<int>(layout.Channels) << " " << width;
            std::fill(gray.begin(), gray.end(), -1);
            Rows::Luminance(row.data(), layout.Channels, width, gray.data(), nullptr);
            EXPECT_EQ(gray, expected) << static_cast<int>(layout.Channels) << " " << width;
            // The pass's rows of bytes.
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width), 7);
            Rows::Luminance(row.data(), layout.Channels, width, bytes.data());
            EXPECT_EQ(std::vector<std::int32_t>(bytes.begin(), bytes.end()), expected)
                << static_cast<int>(layout.Channels) << " " << width;
        }
    }
}

// Each write-back, into rows exactly as long as their pixels, ASan's bounds
// right after them: every width up to a few vectors of the widest target, and
// the bits of each row's last word past its width set, which no pixel reads.
TEST_P(FastStage, WriteBackWritesEachBitAndNothingMore) {
    std::mt19937 random(12);
    const auto bitAt = [](const std::vector<std::uint64_t>& bits, int x) {
        return (bits[static_cast<std::size_t>(x / 64)] >> (x % 64)) & 1;
    };
    for (const int bytes : {1, 3}) {
        for (int width = 0; width <= 300; ++width) {
            std::vector<std::uint64_t> bits(static_cast<std::size_t>((width + 63) / 64));
            for (std::uint64_t& word : bits)
                word = (std::uint64_t{random()} << 32) | random();
            std::vector<std::uint8_t> row(static_cast<std::size_t>(bytes * width), 0x77);
            if (bytes == 1)
                Rows::WriteBackBytes(bits.data(), width, row.data());
            else
                Rows::WriteBackBits(bits.data(), width, row.data());
            for (int i = 0; i < bytes * width; ++i)
                ASSERT_EQ(row[static_cast<std::size_t>(i)], bitAt(bits, i / bytes) ? 255 : 0)
                    << bytes << " bytes, width " << width << ", byte " << i;
            // One more row written into the front of a longer one leaves the
            // rest as it was.
            std::vector<std::uint8_t> longer(row.size() + 64, 0x77);
            if (bytes == 1)
                Rows::WriteBackBytes(bits.data(), width, longer.data());
            else
                Rows::WriteBackBits(bits.data(), width, longer.data());
            EXPECT_TRUE(std::equal(row.begin(), row.end(), longer.begin()));
            EXPECT_TRUE(std::all_of(longer.begin() + static_cast<std::ptrdiff_t>(row.size()),
                                    longer.end(), [](std::uint8_t b) { return b == 0x77; }))
                << bytes << " bytes, width " << width;
        }
    }
}

// Rows of bits one after another, as a batch of short rows leaves its marks,
// spread to the edge bits' pitch: each bit in its row's place, and every bit
// between and after the rows 0, whatever the words held before.
TEST_P(FastStage, SpreadingRowsPutsEachBitInItsRowAndClearsTheRest) {
    std::mt19937 random(13);
    const auto randomWord = [&random] { return (std::uint64_t{random()} << 32) | random(); };
    for (const int width : {3, 5, 16, 33, 63, 64}) {
        const int pitch = TEdgeBits::RowPitch(width);
        for (const int rows : {1, 2, 3, 5, 17}) {
            // The rows of the batch, read a word past the last.
            std::vector<std::uint64_t> planes[4];
            for (std::vector<std::uint64_t>& plane : planes) {
                plane.resize(static_cast<std::size_t>(rows * width / 64 + 2));
                for (std::uint64_t& word : plane)
                    word = randomWord();
            }
            const int outWords = (rows * pitch + 63) / 64;
            std::vector<std::uint64_t> out[4];
            for (std::vector<std::uint64_t>& plane : out)
                plane.assign(static_cast<std::size_t>(outWords + 1), 0x5A5A5A5A5A5A5A5A);
            for (int k = 0; k < 4; ++k)
                Rows::SpreadRows(planes[k].data(), width, pitch, rows, out[k].data());
            const auto bitAt = [](const std::vector<std::uint64_t>& words, std::size_t bit) {
                return (words[bit / 64] >> (bit % 64)) & 1;
            };
            for (int k = 0; k < 4; ++k) {
                for (int b = 0; b < 64 * outWords; ++b) {
                    const int row = b / pitch;
                    const int column = b % pitch;
                    const std::uint64_t expected =
                        row < rows && column < width
                            ? bitAt(planes[k], static_cast<std::size_t>(row * width + column))
                            : 0;
                    ASSERT_EQ(bitAt(out[k], static_cast<std::size_t>(b)), expected)
                        << "width " << width << " rows " << rows << " plane " << k << " bit " << b;
                }
                EXPECT_EQ(out[k][static_cast<std::size_t>(outWords)], 0x5A5A5A5A5A5A5A5A)
                    << "width " << width << " rows " << rows << ": a word past the rows";
            }
        }
    }
}

TEST_P(FastStage, LuminanceAndWriteBackMatchThePlainLoops) {
    std::mt19937 random(3);
    for (const TSize& size : ComparisonSizes()) {
        const TBitmap picture = MakePicture(size.Width, size.Height, [&](int, int) {
            return TPixel{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                          static_cast<std::uint8_t>(random())};
        });
        TGrid<std::int32_t> fastGray(size.Height, size.Width, -1);
        TGrid<std::int32_t> fastEdge(size.Height, size.Width, -1);
        TGrid<std::int32_t> plainGray(size.Height, size.Width, -1);
        TGrid<std::int32_t> plainEdge(size.Height, size.Width, -1);
        Standalone::ComputeLuminance(picture, fastGray.Plane(), fastEdge.Plane());
        Reference::ComputeLuminance(picture, plainGray.Plane(), plainEdge.Plane());
        EXPECT_EQ(fastGray.AllCells(), plainGray.AllCells()) << Describe(size);
        EXPECT_EQ(fastEdge.AllCells(), plainEdge.AllCells()) << Describe(size);

        // Any value: only its low eight bits are written.
        TGrid<std::int32_t> values(size.Height, size.Width);
        FillFrom(values, {0, 255, 256, -1, 1000, 77, -255}, random);
        TBitmap fast = picture;
        TBitmap plain = picture;
        Standalone::WriteBackEdges(values.Plane(), fast);
        Reference::WriteBackEdges(values.Plane(), plain);
        EXPECT_EQ(PixelBytes(fast), PixelBytes(plain)) << Describe(size);
    }
}

INSTANTIATE_FOR_EVERY_TARGET(FastStage);

// Runs a stage in both forms on copies of planes' EdgePlane and compares.
template <typename Fast, typename Plain>
void ExpectSameEdges(TWalkPlanes& planes, Fast fast, Plain plain, const std::string& what) {
    const int height = planes.Edge.Height;
    const int width = planes.Edge.Width;
    TGrid<std::int32_t> fastEdge(height, width);
    TGrid<std::int32_t> plainEdge(height, width);
    fastEdge.Assign(planes.Edge);
    plainEdge.Assign(planes.Edge);
    fast(planes.Direction.Plane(), planes.Magnitude.Plane(), fastEdge.Plane(), height, width);
    plain(planes.Direction.Plane(), planes.Magnitude.Plane(), plainEdge.Plane(), height, width);
    EXPECT_EQ(fastEdge.AllCells(), plainEdge.AllCells()) << what;
}

void ExpectSameTraces(TWalkPlanes& planes, const std::string& what,
                      const TThresholds& thresholds = {}) {
    const auto form = [&thresholds](auto trace) {
        return [trace, &thresholds](const std::int32_t* const* direction,
                                    const float* const* magnitude, std::int32_t* const* edge,
                                    int height, int width) {
            trace(direction, magnitude, edge, height, width, thresholds);
        };
    };
    ExpectSameEdges(planes, form(Standalone::TraceStrongPixels), form(Reference::TraceStrongPixels),
                    what);
}

void ExpectSameSuppression(TWalkPlanes& planes, const std::string& what) {
    ExpectSameEdges(planes, Standalone::SuppressParallelEdges, Reference::SuppressParallelEdges,
                    what);
}

// Thinning told, as the pass tells it, that every marked pixel margin or more
// rows and columns from the sides has a magnitude above 0, against the plain
// scan told nothing.
void ExpectSameThinningWithin(int margin, TWalkPlanes& planes, const std::string& what) {
    const int height = planes.Edge.Height;
    const int width = planes.Edge.Width;
    TGrid<std::int32_t> plain(height, width);
    plain.Assign(planes.Edge);
    Reference::SuppressParallelEdges(planes.Direction.Plane(), planes.Magnitude.Plane(),
                                     plain.Plane(), height, width);
    std::vector<std::uint64_t> words(TEdgeBits::TotalWords(height, width));
    const TEdgeBits edges(words.data(), height, width);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            if (planes.Edge(row, col) == 255)
                edges.Set(CodeIndex(planes.Direction(row, col)), row, col);
    std::vector<std::uint64_t> starts(TEdgeBits::WordsOfPlane(height, width));
    const std::vector<std::uint16_t> keys =
        Standalone::MagnitudeKeys(planes.Magnitude.Plane(), height, width);
    ThinRuns({.Keys = keys.data(),
              .KeyPitch = width,
              .EdgePlane = planes.Edge.Plane(),
              .Height = height,
              .Width = width,
              .Edges = edges,
              .Positive = TPositiveArea::Inside(margin, height, width),
              .Starts = starts.data()});
    EXPECT_EQ(planes.Edge.AllCells(), plain.AllCells()) << what;
}

// Codes, some of them none of the four; magnitudes on and around both
// thresholds, the ring included: a trace may reach the outermost pixels.
TEST(FastTracing, MatchesTheStrongPixelScanOnRandomPlanes) {
    std::mt19937 random(4);
    for (const TSize& size : ComparisonSizes()) {
        for (int round = 0; round < 4; ++round) {
            TWalkPlanes planes(size.Height, size.Width);
            FillFrom(planes.Direction, {0, 45, 90, 135, 0, 45, 90, 135, 17, -45}, random);
            FillFrom(planes.Magnitude,
                     {0.0f, 29.5f, 30.0f, 30.5f, 45.0f, 59.9f, 60.0f, 60.25f, 80.0f, 200.0f},
                     random);
            FillFrom(planes.Edge, {0, 1, 100, 250, 255}, random);
            ExpectSameTraces(planes, Describe(size));
        }
    }
}

// Thresholds other than the defined ones, magnitudes on and around them.
TEST(FastTracing, MatchesTheStrongPixelScanForOtherThresholds) {
    std::mt19937 random(6);
    for (const TThresholds thresholds :
         {TThresholds{0, 0}, TThresholds{10, 20}, TThresholds{45, 45}, TThresholds{100, 200}}) {
        const auto low = static_cast<float>(thresholds.Lower);
        const auto high = static_cast<float>(thresholds.Upper);
        for (const TSize& size : ComparisonSizes()) {
            TWalkPlanes planes(size.Height, size.Width);
            FillFrom(planes.Direction, {0, 45, 90, 135, 17}, random);
            FillFrom(planes.Magnitude,
                     {0.0f, low - 0.5f, low, low + 0.5f, (low + high) / 2, high, high + 0.25f,
                      high + 30.0f},
                     random);
            FillFrom(planes.Edge, {0, 100, 255}, random);
            ExpectSameTraces(planes,
                             Describe(size) + " thresholds " + std::to_string(thresholds.Lower) +
                                 "/" + std::to_string(thresholds.Upper),
                             thresholds);
        }
    }
}

// Long chains of one code, broken here and there, with strong pixels rare:
// every trace of the plain scan runs far.
TEST(FastTracing, MatchesTheStrongPixelScanAlongLongChains) {
    std::mt19937 random(5);
    for (const std::int32_t code : {0, 45, 90, 135}) {
        for (const TSize& size : {TSize{90, 90}, TSize{200, 67}, TSize{67, 200}}) {
            TWalkPlanes planes(size.Height, size.Width);
            planes.Direction.Fill(code);
            FillFrom(planes.Magnitude, std::vector<float>(40, 45.0f), random);
            for (int k = 0; k < size.Height * size.Width / 50; ++k) {
                planes.Magnitude(static_cast<int>(random() % size.Height),
                                 static_cast<int>(random() % size.Width)) =
                    random() % 2 == 0 ? 80.0f : 20.0f;
                planes.Direction(static_cast<int>(random() % size.Height),
                                 static_cast<int>(random() % size.Width)) = (code + 45) % 180;
            }
            ExpectSameTraces(planes, DescribeBands(code, size));
        }
    }
}

TEST(FastCleanUp, KeepsOnlyZeroAndTwoHundredFiftyFive) {
    TGrid<std::int32_t> fast(3, 400);
    for (int col = 0; col < 400; ++col)
        for (int row = 0; row < 3; ++row)
            fast(row, col) = col - 50 + row;
    TGrid<std::int32_t> plain(3, 400);
    for (int col = 0; col < 400; ++col)
        for (int row = 0; row < 3; ++row)
            plain(row, col) = fast(row, col);
    Standalone::CleanUpEdges(fast.Plane(), 3, 400);
    Reference::CleanUpEdges(plain.Plane(), 3, 400);
    EXPECT_EQ(fast.AllCells(), plain.AllCells());
}

// The suppression's selection is vectorised too: every case runs on every
// instruction set.
class FastSuppression : public EveryTarget {};

// Marks and codes at random, magnitudes with and without fractions: every
// rule of the selection gets exercised, the ring and codes none of the four
// too.
TEST_P(FastSuppression, MatchesTheSuppressionScanOnRandomPlanes) {
    std::mt19937 random(6);
    for (const TSize& size : ComparisonSizes()) {
        for (int round = 0; round < 4; ++round) {
            TWalkPlanes planes(size.Height, size.Width);
            FillFrom(planes.Direction, {0, 45, 90, 135, 0, 45, 90, 135, 3}, random);
            FillFrom(planes.Magnitude,
                     {0.0f, 0.5f, 10.0f, 10.5f, 80.0f, 80.2f, 80.5f, 100.0f, 100.5f}, random);
            FillFrom(planes.Edge, {0, 255, 255, 255, 7}, random);
            ExpectSameSuppression(planes, Describe(size));
        }
    }
}

// Bands wider than the 320 entries of a run, in every direction.
TEST_P(FastSuppression, MatchesTheSuppressionScanAcrossBandsLongerThanTheRunBuffer) {
    std::mt19937 random(7);
    for (const std::int32_t code : {0, 45, 90, 135}) {
        for (const TSize& size : {TSize{700, 5}, TSize{5, 700}, TSize{400, 400}}) {
            TWalkPlanes planes(size.Height, size.Width);
            planes.Direction.Fill(code);
            planes.Edge.Fill(255);
            FillFrom(planes.Magnitude, {50.0f, 60.5f, 70.0f, 99.0f, 99.5f}, random);
            ExpectSameSuppression(planes, DescribeBands(code, size));
        }
    }
}

// Bands two or three pixels wide across the walks of each code, packed close
// and reaching the outermost rows and columns, broken here and there: most
// runs hold one entry, whose magnitude (0, whole or with a fraction) decides
// alone, next to a few that hold more.
TEST_P(FastSuppression, MatchesTheSuppressionScanAcrossDenseNarrowBands) {
    std::mt19937 random(8);
    for (const std::int32_t code : {0, 45, 90, 135}) {
        for (const TSize& size : {TSize{3, 3}, TSize{4, 70}, TSize{70, 4}, TSize{37, 130},
                                  TSize{130, 37}, TSize{64, 64}, TSize{9, 4200}}) {
            for (int round = 0; round < 3; ++round) {
                TWalkPlanes planes(size.Height, size.Width);
                FillFrom(planes.Direction,
                         {code, code, code, code, code, code, code, (code + 45) % 180}, random);
                FillFrom(planes.Magnitude,
                         {0.0f, 0.5f, 1.0f, 30.0f, 30.5f, 80.0f, 80.2f, 80.5f, 100.0f, 100.5f},
                         random);
                const int period = 3 + round;
                const int width = round < 2 ? 2 : 3;
                const int offset = static_cast<int>(random() % period);
                for (int row = 0; row < size.Height; ++row) {
                    for (int col = 0; col < size.Width; ++col) {
                        // The coordinate that the code's walks move along.
                        const int across = code == 90 ? col : row;
                        const bool inBand = (across + offset) % period < width;
                        planes.Edge(row, col) = inBand && random() % 16 != 0 ? 255 : 0;
                    }
                }
                ExpectSameSuppression(planes, DescribeBands(code, size) + " period " +
                                                  std::to_string(period));
            }
        }
    }
}

// Bands of one code across its walks, from one pixel wide to wider than the
// 320 entries of a run, starting inside the picture as well as on its
// outermost rows and columns, with a few holes in the narrower ones and
// magnitudes of 0, whole and with fractions: the walks start at a band's first
// pixel, meet the sides and the bottom of the picture, and stop at the run's
// limit.
TEST_P(FastSuppression, MatchesTheSuppressionScanAcrossBandsOfEveryWidth) {
    std::mt19937 random(9);
    for (const std::int32_t code : {0, 45, 90, 135}) {
        for (const auto& [size, rising] :
             {std::pair{TSize{360, 140}, false}, std::pair{TSize{140, 360}, false},
              std::pair{TSize{380, 380}, false}, std::pair{TSize{380, 380}, true},
              // Diagonal lines far outnumber the groups a row steps, so that
              // groups share state; walks run off the sides.
              std::pair{TSize{1500, 5}, false}, std::pair{TSize{1500, 70}, false}}) {
            TWalkPlanes planes(size.Height, size.Width);
            FillFrom(planes.Direction,
                     {code, code, code, code, code, code, code, code, code, (code + 90) % 180},
                     random);
            FillFrom(planes.Magnitude,
                     {0.0f, 0.5f, 30.0f, 30.5f, 45.0f, 45.25f, 80.0f, 80.5f, 100.0f, 250.5f},
                     random);
            if (rising) {
                // Each entry beats the last: the survivor is the last one a
                // walk gathers, and a band cut at the run's limit goes on
                // from it. No other code breaks the band.
                planes.Direction.Fill(code);
                for (int row = 0; row < size.Height; ++row)
                    for (int col = 0; col < size.Width; ++col)
                        planes.Magnitude(row, col) =
                            30.0f + static_cast<float>(code == 90 ? col : row);
            }
            const int extent = code == 90 ? size.Width : size.Height;
            // The width of the band each line across the walks is in, 0 for none.
            std::vector<int> band(static_cast<std::size_t>(extent), 0);
            for (int at = rising ? 1 : static_cast<int>(random() % 3); at < extent;) {
                const int widths[] = {1, 2, 3, 5, 8, 13, 40, 330};
                // Rising magnitudes come with the widest band first.
                const int width = rising && at < 3 ? 330 : widths[random() % 8];
                for (int k = at; k < std::min(at + width, extent); ++k)
                    band[static_cast<std::size_t>(k)] = width;
                at += width + 1 + static_cast<int>(random() % 3);
            }
            for (int row = 0; row < size.Height; ++row) {
                for (int col = 0; col < size.Width; ++col) {
                    const int across = code == 90 ? col : row;
                    // Holes everywhere but in the widest bands, which must
                    // reach past the run's limit.
                    const int width = band[static_cast<std::size_t>(across)];
                    const bool hole = width < RunBufferSize && random() % 50 == 0;
                    planes.Edge(row, col) = width > 0 && !hole ? 255 : 0;
                }
            }
            ExpectSameSuppression(planes, DescribeBands(code, size) + (rising ? " rising" : ""));
        }
    }
}

// Stretches of three pixels of equal magnitude on a line across the rows, in
// rows otherwise empty, the first two each side of the boundary between the
// two words of edge bits of a row of 65 to 128: the visit at the first keeps
// the second, a visit at the second would keep the third. So a row holding a
// stretch's first pixel is never to be passed over, however its link crosses
// the boundary.
TEST_P(FastSuppression, MatchesTheSuppressionScanForStretchesAcrossTheWordsOfARow) {
    for (const std::int32_t code : {0, 45, 135}) {
        for (const int width : {66, 100, 128}) {
            TWalkPlanes planes(15, width, code);
            planes.Magnitude.Fill(80.0f);
            // Down to the right, down to the left, and down one column.
            for (const auto& [row, col, colStep] :
                 {std::tuple{2, 63, 1}, std::tuple{6, 64, -1}, std::tuple{10, 63, 0}}) {
                for (int k = 0; k < 3; ++k)
                    planes.Edge(row + k, col + k * colStep) = 255;
            }
            ExpectSameSuppression(planes, DescribeBands(code, {15, width}));
        }
    }
}

// A caller may say that every marked pixel two or more rows and columns from
// the sides has a magnitude above 0, as the pass does. Pairs and short bands of
// every code, magnitudes of 0 only in the outer two rows and columns: what the
// claim lets suppression skip must give what the plain scan gives. The bands
// are shifted by every offset, so that pairs lie across the margin's edge at
// every side, in rows of one word, of a few and of thousands of columns.
TEST_P(FastSuppression, TrustsTheCallersMarginAndNothingBeyondIt) {
    std::mt19937 random(10);
    constexpr int Margin = 2;
    for (const std::int32_t code : {0, 45, 90, 135}) {
        for (const TSize& size : {TSize{9, 70}, TSize{70, 9}, TSize{40, 131}, TSize{30, 5},
                                  TSize{30, 64}, TSize{8, 300}, TSize{8, 4162}}) {
            for (const auto& [period, offset] :
                 {std::pair{3, 0}, std::pair{3, 1}, std::pair{3, 2}, std::pair{4, 0},
                  std::pair{4, 1}, std::pair{4, 2}, std::pair{4, 3}, std::pair{5, 0},
                  std::pair{5, 1}, std::pair{5, 2}, std::pair{5, 3}, std::pair{5, 4}}) {
                TWalkPlanes planes(size.Height, size.Width);
                FillFrom(planes.Direction, {code, code, code, code, code, (code + 45) % 180},
                         random);
                FillFrom(planes.Magnitude, {0.0f, 0.5f, 30.0f, 80.5f, 100.0f}, random);
                for (int row = 0; row < size.Height; ++row) {
                    for (int col = 0; col < size.Width; ++col) {
                        const bool inside = row >= Margin && row < size.Height - Margin &&
                                            col >= Margin && col < size.Width - Margin;
                        if (inside && !(planes.Magnitude(row, col) > 0.0f))
                            planes.Magnitude(row, col) = 45.0f;
                        const int across = code == 90 ? col : row;
                        planes.Edge(row, col) =
                            (across + offset) % period < 2 && random() % 12 != 0 ? 255 : 0;
                    }
                }
                ExpectSameThinningWithin(Margin, planes,
                                         DescribeBands(code, size) + " period " +
                                             std::to_string(period) + " offset " +
                                             std::to_string(offset));
            }
        }
    }
}

// One run of two or three pixels along a code's walks, alone in the picture,
// at every place it fits. A visit at a pixel of a pair keeps the other where
// its magnitude is above 0, so thinning may pass over pairs it knows to be
// positive, rows without a pixel it must visit, and, in rows narrower than a
// word, whole words of rows: each place against the margin and against the
// ends of what it looks at in one go is one it must tell right. Magnitudes in
// the margin are 0 or above 0 in every combination, inside it above 0: the
// pass's margin of 2, and one of 1, which leaves pixels of a pair that are
// never visited next to the area. Rows of one to four words, rows of one
// word in a picture tall enough to be looked at in three blocks, where runs
// lie at the blocks' ends, and rows long enough to be looked at in two
// stretches, where runs lie at the stretches' ends and the rows'. What is passed over does not hang
// on the instruction set, so this runs on the best one only.
TEST(FastThinning, MatchesTheSuppressionScanForALoneRunAtEveryPlace) {
    for (const auto& [margin, code] :
         {std::pair{2, 0}, std::pair{2, 45}, std::pair{2, 90}, std::pair{2, 135}, std::pair{1, 0},
          std::pair{1, 45}, std::pair{1, 90}, std::pair{1, 135}}) {
        const TStep step = SuppressionSteps[static_cast<std::size_t>(CodeIndex(code))];
        for (const TSize& size :
             {TSize{12, 3}, TSize{12, 5}, TSize{11, 9}, TSize{9, 64}, TSize{7, 70}, TSize{7, 130},
              TSize{7, 193}, TSize{1030, 5}, TSize{7, 4162}}) {
            // The tall picture's rows of 5 lie eight to a word and are looked
            // at 512 rows at a time; the wide picture's rows are looked at
            // 4096 columns at a time, from a column 0 to 6 before the first.
            const auto placed = [&size](int row, int col) {
                if (size.Width > 1000)
                    return col < 6 || col > size.Width - 7 || std::abs(col - 4093) < 8;
                return size.Height < 100 || row % 512 < 3 || row % 512 > 508 ||
                       row > size.Height - 4;
            };
            for (const int length : {2, 3}) {
                const TStep reach{step.Row * (length - 1), step.Col * (length - 1)};
                for (int row = 0; row + reach.Row < size.Height; ++row) {
                    for (int col = std::max(0, -reach.Col);
                         col < size.Width - std::max(0, reach.Col); ++col) {
                        if (!placed(row, col))
                            continue;
                        // Bit k: the run's pixel k, if in the margin, has a
                        // magnitude of 0.
                        for (unsigned zeros = 0; zeros < (1u << length); ++zeros) {
                            TWalkPlanes planes(size.Height, size.Width, code);
                            bool withinClaim = true;
                            for (int k = 0; k < length; ++k) {
                                const int r = row + k * step.Row;
                                const int c = col + k * step.Col;
                                const bool inMargin = r < margin || r >= size.Height - margin ||
                                                      c < margin || c >= size.Width - margin;
                                const bool zero = ((zeros >> k) & 1) != 0;
                                withinClaim = withinClaim && (inMargin || !zero);
                                planes.Edge(r, c) = 255;
                                planes.Magnitude(r, c) = zero ? 0.0f : 45.5f + 10.0f * k;
                            }
                            if (withinClaim)
                                ExpectSameThinningWithin(margin, planes,
                                                         DescribeBands(code, size) + " margin " +
                                                             std::to_string(margin) + " run of " +
                                                             std::to_string(length) + " from " +
                                                             std::to_string(row) + ", " +
                                                             std::to_string(col) + " zeros " +
                                                             std::to_string(zeros));
                        }
                    }
                }
            }
        }
    }
}

INSTANTIATE_FOR_EVERY_TARGET(FastSuppression);

} // namespace
