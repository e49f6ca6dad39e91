// Broken preconditions are refused with std::invalid_argument before anything
// is written, and owned images hold what they say.
#include "LibraryPictures.h"

#include <cannyedge/Detect.h>
#include <cannyedge/Files.h>
#include <cannyedge/Version.h>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using cannyedge::ChannelOrder;
using cannyedge::Image;
using cannyedge::ImageView;

namespace {

// The table and the tests share this size. A tight RGB row takes 3 * 20 = 60 bytes, so a stride of
// 59 is one byte short, and 20 is the pixel count mistaken for a byte count.
constexpr int Width = 20;
constexpr int Height = 10;

// A call with one argument spoilt: the picture, the edge map or the thresholds.
struct TBadCall {
    // Shown as the end of the test's name once spaces and commas are replaced, so entries must
    // still differ after that; GoogleTest rejects duplicate names.
    const char* Name;
    // Gets references to the test's own variables and changes them in place just before the call.
    std::function<void(ImageView& view, std::uint8_t*& edges, std::ptrdiff_t& stride,
                       cannyedge::Thresholds& thresholds)>
        Spoil;
};

const TBadCall BadCalls[] = {
    {"negative width", [](ImageView& v, auto&, auto&, auto&) { v.Width = -1; }},
    {"negative height", [](ImageView& v, auto&, auto&, auto&) { v.Height = -3; }},
    {"more bytes than can be counted",
     [](ImageView& v, auto&, auto&, auto&) { v.Width = INT_MAX, v.Height = INT_MAX; }},
    {"rows further apart than can be counted",
     [](ImageView& v, auto&, auto&, auto&) { v.Stride = PTRDIFF_MAX / 4; }},
    {"rows the least stride apart",
     [](ImageView& v, auto&, auto&, auto&) { v.Stride = PTRDIFF_MIN; }},
    {"edge rows further apart than can be counted",
     [](auto&, auto&, std::ptrdiff_t& s, auto&) { s = -(PTRDIFF_MAX / 4); }},
    {"null pixels", [](ImageView& v, auto&, auto&, auto&) { v.Data = nullptr; }},
    {"stride one byte short", [](ImageView& v, auto&, auto&, auto&) { v.Stride = 3 * Width - 1; }},
    {"negative stride one byte short",
     [](ImageView& v, auto&, auto&, auto&) { v.Stride = -(3 * Width - 1); }},
    {"stride of pixels, not bytes", [](ImageView& v, auto&, auto&, auto&) { v.Stride = Width; }},
    {"unknown channel order",
     [](ImageView& v, auto&, auto&, auto&) { v.Order = static_cast<ChannelOrder>(42); }},
    {"null edge map", [](auto&, std::uint8_t*& e, auto&, auto&) { e = nullptr; }},
    {"edge stride short", [](auto&, auto&, std::ptrdiff_t& s, auto&) { s = Width - 1; }},
    {"edge map over the picture", [](ImageView& v, std::uint8_t*& e, auto&,
                                     auto&) { e = const_cast<std::uint8_t*>(v.Data) + 5; }},
    {"negative low threshold",
     [](auto&, auto&, auto&, cannyedge::Thresholds& t) {
         // A valid High keeps the order of the two right, so the sign of Low is the fault here.
         t = {-1, 60};
     }},
    {"low above high",
     [](auto&, auto&, auto&, cannyedge::Thresholds& t) {
         // One above High is the smallest wrong order; equal thresholds are accepted.
         t = {61, 60};
     }},
};

class BadCallTest : public ::testing::TestWithParam<TBadCall> {};

// Starts from a valid call, lets the table entry spoil it, and checks both overloads of
// DetectEdges where the spoilt value reaches both.
TEST_P(BadCallTest, IsRefusedWithoutWritingAByte) {
    const Image picture = TestPicture(Width, Height, 1);
    // The picture's copy sits in a larger buffer so that a spoilt stride
    // cannot make the test itself read past its memory.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(picture.Stride() * Height * 2));
    // Fills the first half of the buffer, 600 of 1200 bytes; the rest stays zero.
    std::memcpy(pixels.data(), picture.Data(), static_cast<std::size_t>(picture.Stride() * Height));
    ImageView view{pixels.data(), Width, Height, picture.Stride(), ChannelOrder::RGB};
    TEdgeBuffer out(Width, Height, 0, false);
    // Copies for Spoil to change, so that out still knows the original pointer and stride for the
    // comparison below.
    std::uint8_t* edges = out.Data();
    std::ptrdiff_t stride = out.Stride();
    cannyedge::Thresholds thresholds;
    GetParam().Spoil(view, edges, stride, thresholds);

    EXPECT_THROW(cannyedge::DetectEdges(view, edges, stride, thresholds), std::invalid_argument);
    // Looks at the real buffer even when the call was given another pointer or stride.
    EXPECT_TRUE(out.Untouched());
    // The overload that returns an Image takes neither edges nor stride. With only those spoilt,
    // its call would be valid and would not throw.
    const bool spoilsOnlyTheEdgeMap = edges != out.Data() || stride != out.Stride();
    if (!spoilsOnlyTheEdgeMap) {
        EXPECT_THROW(cannyedge::DetectEdges(view, thresholds), std::invalid_argument);
    }
}

// GoogleTest takes only letters, digits and underscores in a name: "stride of pixels, not bytes"
// becomes "stride_of_pixels__not_bytes".
INSTANTIATE_TEST_SUITE_P(Preconditions, BadCallTest, ::testing::ValuesIn(BadCalls),
                         [](const ::testing::TestParamInfo<TBadCall>& info) {
                             std::string name = info.param.Name;
                             for (char& c : name)
                                 if (c == ' ' || c == ',')
                                     c = '_';
                             return name;
                         });

// With one row there is no second row to reach, so a stride of 0 is accepted for the picture and
// the edge map, although it is less than a row's bytes.
TEST(ArgumentsTest, ASingleRowNeedsNoStride) {
    const Image row = TestPicture(9, 1, 4);
    const ImageView view{row.Data(), 9, 1, 0, ChannelOrder::RGB};
    std::uint8_t edges[9];
    cannyedge::DetectEdges(view, edges, 0);
    EXPECT_TRUE(SameImage(cannyedge::DetectEdges(view), cannyedge::DetectEdges(row.View())));
}

// The picture fills bytes 0 to 599 and the map starts at byte 600. The overlap check must
// therefore treat the end of a buffer as one past its last byte.
TEST(ArgumentsTest, BuffersNextToEachOtherDoNotOverlap) {
    const Image picture = TestPicture(Width, Height, 2);
    std::vector<std::uint8_t> shared(
        static_cast<std::size_t>(picture.Stride() * Height + Width * Height));
    std::memcpy(shared.data(), picture.Data(), static_cast<std::size_t>(picture.Stride() * Height));
    const ImageView view{shared.data(), Width, Height, picture.Stride(), ChannelOrder::RGB};
    std::uint8_t* edges = shared.data() + picture.Stride() * Height;
    cannyedge::DetectEdges(view, edges, Width);
    const Image expected = cannyedge::DetectEdges(picture.View());
    EXPECT_EQ(0, std::memcmp(edges, expected.Data(), Width * Height));
}

TEST(ImageTest, HoldsPackedZeroedRowsOfItsOrder) {
    // These orders have 1, 3 and 4 bytes a pixel, giving strides of 7, 21 and 28 for a width of 7.
    for (const ChannelOrder order : {ChannelOrder::Grey, ChannelOrder::BGR, ChannelOrder::RGBA}) {
        const Image image(7, 3, order);
        EXPECT_EQ(image.Stride(), 7 * cannyedge::BytesPerPixel(order));
        EXPECT_EQ(image.Row(2) - image.Row(0), 2 * image.Stride());
        // Counts over stride times height, which covers the whole image because its rows have no
        // gaps.
        EXPECT_EQ(std::count(image.Data(), image.Data() + image.Stride() * 3, 0),
                  image.Stride() * 3);
        const ImageView view = image.View();
        EXPECT_EQ(view.Data, image.Data());
        EXPECT_EQ(view.Stride, image.Stride());
        EXPECT_EQ(view.Order, order);
    }
    EXPECT_TRUE(Image().Empty());
    // One side of zero is enough to be empty, and unlike a negative side it does not throw.
    EXPECT_TRUE(Image(0, 5, ChannelOrder::RGB).Empty());
}

TEST(ImageTest, RefusesSizesItCannotHold) {
    EXPECT_THROW(Image(-1, 2, ChannelOrder::RGB), std::invalid_argument);
    EXPECT_THROW(Image(2, -1, ChannelOrder::RGB), std::invalid_argument);
    // (2^31 - 1)^2 pixels of 4 bytes: more bytes than a std::ptrdiff_t counts.
    EXPECT_THROW(Image(INT_MAX, INT_MAX, ChannelOrder::RGBA), std::invalid_argument);
    EXPECT_THROW(Image(2, 2, static_cast<ChannelOrder>(-1)), std::invalid_argument);
}

// The readers' default limit is no limit of pictures in memory.
TEST(ImageTest, HoldsMorePixelsThanMaxPixels) {
    // 2^14 * (2^14 + 1) is 2^28 + 16384 pixels, one row more than MaxPixels.
    const Image image(1 << 14, (1 << 14) + 1, ChannelOrder::Grey);
    EXPECT_GT(std::int64_t{image.Width()} * image.Height(), cannyedge::MaxPixels);
    EXPECT_EQ(image.Row(image.Height() - 1) - image.Data(),
              std::ptrdiff_t{1 << 14} * std::ptrdiff_t{1 << 14});
    // Reads the very last byte, so the memory must really reach that far.
    EXPECT_EQ(image.Row(image.Height() - 1)[(1 << 14) - 1], 0);
}

TEST(VersionTest, TheLoadedLibraryIsTheOneOfTheHeaders) {
    // Version() answers from the library loaded at run time, the macro from the headers at compile
    // time; a mismatched pair fails here.
    EXPECT_STREQ(cannyedge::Version(), CANNYEDGE_VERSION_STRING);
    // The three numbers and the string are separate macros, so a version change must update them
    // together.
    EXPECT_EQ(std::to_string(CANNYEDGE_VERSION_MAJOR) + "." +
                  std::to_string(CANNYEDGE_VERSION_MINOR) + "." +
                  std::to_string(CANNYEDGE_VERSION_PATCH),
              CANNYEDGE_VERSION_STRING);
}

} // namespace
