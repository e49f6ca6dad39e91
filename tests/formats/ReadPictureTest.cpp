// Every kind of picture made by another program reads as the same pixels as
// the 24-bit BMP of what it holds, from a file and through a pipe.

#include "DetectEdges.h"
#include "FormatFixtures.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PipeFeeder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace FormatTests;

// Each fixture and the reason it is here; its expected pixels are in
// <name>.expected.bmp.
const char* const Fixtures[] = {
    "png-grey1.png",
    "png-grey2.png",
    "png-grey4.png",
    "png-grey8.png",
    "png-grey16.png",
    "png-grey-alpha.png",
    "png-palette4.png",
    "png-palette8.png",
    "png-rgb.png",
    "png-rgba.png",
    "png-rgb16.png",
    "png-interlaced.png",
    "png-rgb16-interlaced.png",
    // JPEG: Pillow's decoding through the same libjpeg-turbo.
    "jpeg-baseline.jpg",
    "jpeg-444.jpg",
    "jpeg-progressive.jpg",
    "jpeg-grey.jpg",
    "jpeg-cmyk.jpg",
    // Every EXIF orientation, turned as Pillow's exif_transpose turns it.
    "jpeg-orientation1.jpg",
    "jpeg-orientation2.jpg",
    "jpeg-orientation3.jpg",
    "jpeg-orientation4.jpg",
    "jpeg-orientation5.jpg",
    "jpeg-orientation6.jpg",
    "jpeg-orientation7.jpg",
    "jpeg-orientation8.jpg",
    // Read by libjpeg with warnings, or refused by TurboJPEG's header call.
    "jpeg-extraneous.jpg",
    "jpeg-short-segment.jpg",
    "jpeg-no-end-marker.jpg",
    "jpeg-sampling1x3.jpg",
    // Ancillary chunks of wrong lengths, ignored.
    "png-odd-chunks.png",
    // Every TIFF orientation, turned as Pillow's exif_transpose turns it.
    "tiff-orientation1.tif",
    "tiff-orientation2.tif",
    "tiff-orientation3.tif",
    "tiff-orientation4.tif",
    "tiff-orientation5.tif",
    "tiff-orientation6.tif",
    "tiff-orientation7.tif",
    "tiff-orientation8.tif",
    "tiff-grey12.tif",
    "tiff-none-rgb.tif",
    "tiff-lzw-rgb.tif",
    "tiff-deflate-rgb.tif",
    "tiff-packbits-rgb.tif",
    "tiff-lzw-grey.tif",
    "tiff-bilevel.tif",
    "tiff-palette.tif",
    "tiff-rgba.tif",
    "tiff-cmyk.tif",
    "tiff-grey16.tif",
    "tiff-rgb16.tif",
    "tiff-tiles-rgb.tif",
    "tiff-tiles-grey.tif",
    "tiff-planar-rgb.tif",
    "tiff-miniswhite.tif",
    "tiff-jpeg.tif",
    "webp-lossless.webp",
    "webp-lossless-alpha.webp",
    "webp-lossy.webp",
    "webp-lossy-alpha.webp",
    "pbm-binary.pbm",
    "pgm-binary.pgm",
    "ppm-binary.ppm",
    "pgm16-binary.pgm",
    "pbm-plain.pbm",
    "pgm-plain.pgm",
    "ppm-plain.ppm",
    "ppm16-plain.ppm",
    "pam-rgb.pam",
    "pam-grey.pam",
    "pam-grey-alpha.pam",
    "pam-rgba.pam",
    "pam-rgb16.pam",
    "pam-bilevel.pam",
    "pam-cmyk.pam",
};

// Swaps the last extension for the BMP's: "png-grey1.png" gives "png-grey1.expected.bmp" in the
// fixture folder. Fixtures that differ only in extension would share one expected picture, so
// stems must be unique.
std::string ExpectedFor(const std::string& file) {
    return FixturePath(std::filesystem::path(file).stem().string() + ".expected.bmp");
}

class ReadFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(ReadFixture, GivesThePixelsOfItsBmp) {
    // Has to stand in the test body itself and come before any fixture is opened, because it skips
    // or fails by returning from the enclosing function.
    REQUIRE_FIXTURES();
    const std::string file = FixturePath(GetParam());
    const TBitmap want = LoadBmp(ExpectedFor(GetParam()));
    const TBitmap fromFile = Formats::ReadPicture(file);
    // FirstDifference compares three bytes for each pixel, which is only meaningful when the
    // picture read is 24-bit like the expected one.
    EXPECT_EQ(fromFile.PixelFormat(), pf24bit);
    EXPECT_EQ(FirstDifference(fromFile, want), "") << "read from the file";

    // The feeder is declared before the input so that it is destroyed after it: its destructor
    // joins the writing thread, which could stay blocked on a full pipe while the read end is
    // still open.
    TPipeFeeder feeder(ReadBytes(file));
    Formats::TPictureInput pipe(feeder.ReadEnd(), "pipe");
    EXPECT_EQ(FirstDifference(Formats::ReadPicture(pipe), want), "") << "read through a pipe";
}

// GoogleTest wants unique names of letters, digits and underscores, so "png-grey1.png" becomes
// "png_grey1_png". Two fixtures that differ only in punctuation would collide.
std::string CaseName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // may hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Formats, ReadFixture, ::testing::ValuesIn(Fixtures), CaseName);

TEST(ReadPicture, TakesTheFormatFromTheContentNotTheName) {
    REQUIRE_FIXTURES();
    TScratch scratch;
    // In both copies the extension names a format other than the content's, PNG data as .bmp and
    // JPEG data as .png, so choosing by name would pick the wrong decoder.
    std::filesystem::copy_file(FixturePath("png-rgb.png"), scratch / "looks-like.bmp");
    std::filesystem::copy_file(FixturePath("jpeg-baseline.jpg"), scratch / "named.png");
    EXPECT_EQ(FirstDifference(Formats::ReadPicture(scratch / "looks-like.bmp"),
                              LoadBmp(ExpectedFor("png-rgb.png"))),
              "");
    EXPECT_EQ(FirstDifference(Formats::ReadPicture(scratch / "named.png"),
                              LoadBmp(ExpectedFor("jpeg-baseline.jpg"))),
              "");
}

TEST(ReadPicture, ReadsBmpThroughThePlatformReader) {
    REQUIRE_FIXTURES();
    // The expected BMP serves as input and as reference here, so the two ways of loading it are
    // compared with each other.
    const std::string bmp = ExpectedFor("png-rgb.png");
    EXPECT_EQ(FirstDifference(Formats::ReadPicture(bmp), LoadBmp(bmp)), "");
}

TEST(ReadPicture, EdgeMapOfAPngIsThatOfTheSamePixelsAsBmp) {
    REQUIRE_FIXTURES();
    const TBitmap fromPng = DetectEdges(Formats::ReadPicture(FixturePath("png-rgb.png")));
    const TBitmap fromBmp = DetectEdges(LoadBmp(ExpectedFor("png-rgb.png")));
    EXPECT_EQ(FirstDifference(fromPng, fromBmp), "");
}

} // namespace
