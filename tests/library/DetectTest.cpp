// The pass through the public API: every layout a caller may hold gives the
// edge map of the same colours, written only where the map lies.
#include "DetectEdges.h"
#include "LibraryPictures.h"
#include "Reference.h"

#include <algorithm>
#include <cannyedge/Detect.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using cannyedge::ChannelOrder;
using cannyedge::Image;

namespace {

// Odd sizes leave tails after the vector loops; the wide one runs them long.
struct TSize {
    int Width;
    int Height;
};
// The last three sizes are narrower than most vector steps, and just the 61 and 301 wide ones meet
// the width check in LayoutTest that demands edges.
constexpr TSize Sizes[] = {{61, 47}, {301, 97}, {5, 5}, {1, 9}, {9, 1}};

// An RGB view run through a pass over 24-bit pictures: the first byte of each
// pixel of the edge map it gives.
template <typename Pass>
Image EdgesThrough(const cannyedge::ImageView& rgb, Pass pass) {
    // The index 2 - c turns RGB into the blue-first bytes of a TBitmap row: byte 0 of a pixel
    // takes rgb byte 2. Multiplying y by the stride also serves a bottom-up view, whose stride is
    // negative.
    TBitmap picture;
    picture.SetSize(rgb.Width, rgb.Height);
    for (int y = 0; y < rgb.Height; ++y)
        for (int x = 0; x < rgb.Width; ++x)
            for (int c = 0; c < 3; ++c)
                picture.ScanLine(y)[3 * x + c] = rgb.Data[y * rgb.Stride + 3 * x + 2 - c];
    // The picture is given away here, so the copy below takes its size from rgb and not from the
    // picture.
    const TBitmap edges = pass(std::move(picture));
    Image map(rgb.Width, rgb.Height, ChannelOrder::Grey);
    for (int y = 0; y < rgb.Height; ++y)
        for (int x = 0; x < rgb.Width; ++x)
            map.Row(y)[x] = edges.ScanLine(y)[3 * x];
    return map;
}

// The program's own pass.
Image ProgramEdges(const cannyedge::ImageView& rgb) {
    return EdgesThrough(rgb, [](TBitmap picture) { return DetectEdges(std::move(picture)); });
}

// The plain reference pass, stage by stage.
Image PlainEdges(const cannyedge::ImageView& rgb, const Edge::TThresholds& thresholds) {
    // The lambda holds thresholds by reference, which is enough because EdgesThrough runs it
    // before returning.
    return EdgesThrough(rgb, [&](const TBitmap& picture) {
        return Edge::Reference::DetectEdges(picture, thresholds);
    });
}

// Counts bytes, which are pixels here because a Grey map has one byte for each.
int EdgePixels(const Image& map) {
    return static_cast<int>(std::count(map.Data(), map.Data() + map.Stride() * map.Height(), 255));
}

bool OnlyBlackAndWhite(const Image& map) {
    return std::all_of(map.Data(), map.Data() + map.Stride() * map.Height(),
                       [](std::uint8_t v) { return v == 0 || v == 255; });
}

// Padding is the number of extra bytes after each row's pixels. BottomUp stores the last row
// first, which the view expresses with a negative stride.
struct TLayout {
    ChannelOrder Order;
    int Padding;
    bool BottomUp;
};

std::string LayoutName(const ::testing::TestParamInfo<TLayout>& info) {
    // Indexed by the numeric value of the order, so the list must keep the enumerators' order. BGR
    // with 2 bytes of padding, bottom-up, becomes "BGR_pad2_bottomUp"; names must stay unique
    // within the suite.
    static const char* const names[] = {"Grey", "RGB", "BGR", "RGBA", "BGRA", "RGBX", "BGRX"};
    return std::string(names[static_cast<int>(info.param.Order)]) + "_pad" +
           std::to_string(info.param.Padding) + (info.param.BottomUp ? "_bottomUp" : "");
}

class LayoutTest : public ::testing::TestWithParam<TLayout> {};

TEST_P(LayoutTest, GivesTheProgramsEdgeMapOfTheSameColours) {
    const TLayout layout = GetParam();
    for (const TSize size : Sizes) {
        for (const unsigned seed : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height) + " seed " +
                         std::to_string(seed));
            const Image picture = layout.Order == ChannelOrder::Grey
                                      ? GreyTestPicture(size.Width, size.Height, seed)
                                      : TestPicture(size.Width, size.Height, seed);
            // A grey value v is the colour (v, v, v).
            const TLaidOut rgb(picture, ChannelOrder::RGB, 0, false);
            // One expected map serves both fillers, so a pass that let padding or a fourth byte
            // into its result would differ from it for at least one of them.
            const Image expected = ProgramEdges(rgb.View());
            ASSERT_TRUE(OnlyBlackAndWhite(expected));
            // Two blank maps would compare equal and prove nothing. A 61x47 picture must therefore
            // give at least 62 edge pixels; the tiny sizes are exempt.
            if (size.Width > 50) {
                ASSERT_GT(EdgePixels(expected), size.Width) << "the picture has edges";
            }

            // Padding and fourth bytes hold different values each time; the
            // pass must not read them.
            for (const std::uint8_t filler : {0x00, 0xFF}) {
                const TLaidOut laid(picture, layout.Order, layout.Padding, layout.BottomUp, filler);
                // Three bytes of padding make the output stride 64 for a width of 61, so the
                // input's stride cannot pass for the output's. Both overloads are checked: the one
                // that fills this buffer and the one that returns an image.
                TEdgeBuffer out(size.Width, size.Height, 3, false);
                cannyedge::DetectEdges(laid.View(), out.Data(), out.Stride());
                EXPECT_TRUE(SameImage(out.Map(), expected));
                EXPECT_TRUE(out.MarginsUntouched());
                EXPECT_TRUE(SameImage(cannyedge::DetectEdges(laid.View()), expected));
            }
        }
    }
}

// Each order appears at least once, with paddings that also put rows at odd addresses: RGB with 1
// byte of padding has 904-byte rows at width 301, while BGRA with 4 has 1208.
INSTANTIATE_TEST_SUITE_P(
    EveryOrder, LayoutTest,
    ::testing::Values(TLayout{ChannelOrder::Grey, 0, false}, TLayout{ChannelOrder::Grey, 3, true},
                      TLayout{ChannelOrder::RGB, 0, false}, TLayout{ChannelOrder::RGB, 1, false},
                      TLayout{ChannelOrder::RGB, 0, true}, TLayout{ChannelOrder::BGR, 0, false},
                      TLayout{ChannelOrder::BGR, 2, true}, TLayout{ChannelOrder::RGBA, 0, false},
                      TLayout{ChannelOrder::RGBA, 12, true}, TLayout{ChannelOrder::BGRA, 0, false},
                      TLayout{ChannelOrder::BGRA, 4, false}, TLayout{ChannelOrder::RGBX, 0, true},
                      TLayout{ChannelOrder::BGRX, 5, false}),
    LayoutName);

struct TOutputLayout {
    int Padding;
    bool BottomUp;
};

class OutputLayoutTest : public ::testing::TestWithParam<TOutputLayout> {};

// The input stays fixed and the output layout varies. The expected map comes from the overload
// that returns an image, which LayoutTest ties to the program's own pass.
TEST_P(OutputLayoutTest, WritesEachRowAtItsStrideAndNothingElse) {
    const TOutputLayout layout = GetParam();
    const Image picture = TestPicture(67, 41, 3);
    const Image expected = cannyedge::DetectEdges(picture.View());
    // The stride is 67 plus the padding, negated when bottom-up: 29 gives 96, and 5 bottom-up
    // gives -72.
    TEdgeBuffer out(67, 41, layout.Padding, layout.BottomUp);
    cannyedge::DetectEdges(picture.View(), out.Data(), out.Stride());
    EXPECT_TRUE(SameImage(out.Map(), expected));
    EXPECT_TRUE(out.MarginsUntouched());
}

INSTANTIATE_TEST_SUITE_P(Strides, OutputLayoutTest,
                         ::testing::Values(TOutputLayout{0, false}, TOutputLayout{1, false},
                                           TOutputLayout{29, false}, TOutputLayout{0, true},
                                           TOutputLayout{5, true}));

// The thresholds reach the pass: the plain reference pass with the same
// thresholds gives the same edge map, whatever layout the caller holds.
TEST(DetectTest, ThresholdsGiveThePlainPassesEdgeMapWithThem) {
    // The checks after the loop pick maps by their position in this list, so new pairs belong at
    // the end. Four pairs have Low equal to High, which leaves no range between the two
    // thresholds.
    const cannyedge::Thresholds pairs[] = {{0, 0},       {10, 20},       {30, 60},
                                           {100, 200},   {45, 45},       {0, 1443},
                                           {1443, 1443}, {5, INT32_MAX}, {INT32_MAX, INT32_MAX}};
    const Image picture = TestPicture(97, 61, 9);
    // Bottom-up rows of 97 * 4 + 4 bytes give this view a stride of -392, so the thresholds are
    // also tried on a layout unlike the packed RGB one.
    const TLaidOut bgra(picture, ChannelOrder::BGRA, 4, true);
    std::vector<Image> maps;
    for (const cannyedge::Thresholds thresholds : pairs) {
        const std::string what =
            std::to_string(thresholds.Low) + "/" + std::to_string(thresholds.High);
        const TLaidOut rgb(picture, ChannelOrder::RGB, 0, false);
        const Image expected = PlainEdges(rgb.View(), {thresholds.Low, thresholds.High});
        const Image map = cannyedge::DetectEdges(picture.View(), thresholds);
        EXPECT_TRUE(SameImage(map, expected)) << what;
        TEdgeBuffer out(97, 61, 2, true);
        cannyedge::DetectEdges(bgra.View(), out.Data(), out.Stride(), thresholds);
        EXPECT_TRUE(SameImage(out.Map(), expected)) << what;
        maps.push_back(map);
    }
    // And they change it: more edges at 10/20 than at 30/60, more there than
    // at 100/200, none inside the frame above every magnitude.
    EXPECT_GT(EdgePixels(maps[1]), EdgePixels(maps[2]));
    EXPECT_GT(EdgePixels(maps[2]), EdgePixels(maps[3]));
    // Without this, a blank map at 100/200 would satisfy the comparison above.
    EXPECT_GT(EdgePixels(maps[3]), 0);
    // Index 6 is the 1443/1443 pair.
    EXPECT_EQ(EdgePixels(maps[6]), 0);
}

// MaxPixels is the readers' default limit, not the pass's. Two rows have no
// inside to smooth, so every pixel of a black and white picture stays as it
// is; that keeps this check cheap in every build (the whole pass beyond 2^31
// pixels: library_large_tests).
TEST(DetectTest, TakesMorePixelsThanMaxPixels) {
#ifdef CANNY_PLAIN_PASS
    GTEST_SKIP() << "the plain pass holds the picture whole, at most MaxPixels";
#endif
    const int width = static_cast<int>(cannyedge::MaxPixels / 2) + 32;
    Image picture(width, 2, ChannelOrder::Grey);
    for (int x = 0; x < width; x += 3) {
        picture.Row(0)[x] = 255;
    }
    for (int x = 1; x < width; x += 5) {
        picture.Row(1)[x] = 255;
    }
    EXPECT_TRUE(SameImage(cannyedge::DetectEdges(picture.View()), picture));
}

TEST(DetectTest, EmptyPicturesWriteNothing) {
    for (const TSize size : {TSize{0, 0}, TSize{0, 7}, TSize{7, 0}}) {
        // No pixels means no data is needed: a null pointer with stride 0 must be accepted. The
        // buffer still has bytes to watch, such as 22 for 7x0: two margin rows of 11.
        const cannyedge::ImageView empty{nullptr, size.Width, size.Height, 0, ChannelOrder::RGB};
        TEdgeBuffer out(size.Width, size.Height, 4, false);
        cannyedge::DetectEdges(empty, out.Data(), 4);
        EXPECT_TRUE(out.Untouched());
        // A null output must be accepted too, since there is no row to write.
        cannyedge::DetectEdges(empty, nullptr, 0);
        // The returned map keeps the side that is not zero, so 0x7 stays 0x7.
        const Image map = cannyedge::DetectEdges(empty);
        EXPECT_TRUE(map.Empty());
        EXPECT_EQ(map.Width(), size.Width);
        EXPECT_EQ(map.Height(), size.Height);
        EXPECT_EQ(map.Order(), ChannelOrder::Grey);
    }
}

// Calls share no state: passes run side by side give what they give alone.
TEST(DetectTest, PassesOnSeveralThreadsGiveTheirOwnResults) {
    constexpr int count = 4;
    std::vector<Image> pictures;
    std::vector<Image> alone;
    // Widths run 180, 193, 206 and 219, so a result that strayed to another thread's slot would
    // differ in size as well as content. The single passes finish before any thread starts.
    for (unsigned seed = 0; seed < count; ++seed) {
        pictures.push_back(TestPicture(180 + 13 * static_cast<int>(seed), 120, seed));
        alone.push_back(cannyedge::DetectEdges(pictures.back().View()));
    }
    // Sized beforehand so that each thread assigns its own element and the vector never
    // reallocates under them; no lock is needed.
    std::vector<Image> together(count);
    {
        // The jthreads join when this block ends, which makes it sound to read the results below.
        // The index is captured by value because the loop goes on changing it.
        std::vector<std::jthread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                // Repeating the pass gives the threads more time to overlap; the last round's map
                // is the one compared.
                for (int round = 0; round < 5; ++round)
                    together[i] = cannyedge::DetectEdges(pictures[i].View());
            });
    }
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(SameImage(together[i], alone[i])) << i;
}

// Options reach the pass: at every thread count the map is the plain pass's,
// into the caller's memory and into an image, and a negative count is
// refused before a byte is written.
TEST(DetectTest, EveryThreadCountGivesThePlainPassesEdgeMap) {
    const Image picture = TestPicture(700, 420, 11);
    const TLaidOut rgb(picture, ChannelOrder::RGB, 0, false);
    const Image expected = PlainEdges(rgb.View(), {20, 50});
    for (const int threads : {0, 1, 2, 5, 16}) {
        const cannyedge::Options options({20, 50}, threads);
        EXPECT_TRUE(SameImage(cannyedge::DetectEdges(picture.View(), options), expected))
            << threads << " threads";
        TEdgeBuffer out(700, 420, 3, true);
        cannyedge::DetectEdges(rgb.View(), out.Data(), out.Stride(), options);
        EXPECT_TRUE(SameImage(out.Map(), expected)) << threads << " threads";
    }
    TEdgeBuffer out(700, 420, 3, false);
    EXPECT_THROW(
        cannyedge::DetectEdges(rgb.View(), out.Data(), out.Stride(), cannyedge::Options({}, -1)),
        std::invalid_argument);
    EXPECT_TRUE(out.Untouched());
}

} // namespace
