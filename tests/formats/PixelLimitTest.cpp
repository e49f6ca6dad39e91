// The pixel limit a caller sets: every format reads a picture of exactly as
// many pixels as allowed and refuses one more, naming the size and the
// limit, from a file and through a pipe; each applies the limit of the way it
// reads (whole, or a few rows at a time), never both or neither.

#include "FormatFixtures.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PictureStream.h"
#include "PipeFeeder.h"
#include "SysUtils.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using namespace FormatTests;
using TBytes = std::vector<std::uint8_t>;

TBytes Text(const std::string& text) {
    return {text.begin(), text.end()};
}

struct TLimitCase {
    const char* Name;
    const char* Fixture;
    // The start of the format's messages.
    const char* Format;
};

const TLimitCase LimitCases[] = {
    {"Bmp", "png-rgb.expected.bmp", "BMP"},
    {"Png", "png-rgb.png", "PNG"},
    {"PngInterlaced", "png-interlaced.png", "PNG"},
    {"Jpeg", "jpeg-baseline.jpg", "JPEG"},
    {"JpegProgressive", "jpeg-progressive.jpg", "JPEG"},
    // Stored on its side: the stored size is the one checked.
    {"JpegTurned", "jpeg-orientation6.jpg", "JPEG"},
    {"TiffStrips", "tiff-lzw-rgb.tif", "TIFF"},
    {"TiffTiles", "tiff-tiles-rgb.tif", "TIFF"},
    {"WebPLossless", "webp-lossless.webp", "WebP"},
    {"WebPLossy", "webp-lossy.webp", "WebP"},
    {"Ppm", "ppm-binary.ppm", "PNM"},
    {"PgmPlain", "pgm-plain.pgm", "PNM"},
    {"Pam", "pam-rgb.pam", "PNM"},
};

// The picture in bytes read within limits, from a file or through a pipe, or
// the message it is refused with.
struct TOutcome {
    std::optional<TBitmap> Picture;
    std::string Message;
};

TOutcome ReadWithin(const TBytes& bytes, const Formats::TReadLimits& limits, bool pipe) {
    TScratch scratch;
    std::optional<TPipeFeeder> feeder;
    if (pipe) {
        feeder.emplace(bytes);
    } else {
        WriteBytes(scratch / "input", bytes);
    }
    try {
        Formats::TPictureInput input = pipe ? Formats::TPictureInput(feeder->ReadEnd(), "pipe")
                                            : Formats::TPictureInput(scratch / "input");
        return {Formats::ReadPicture(input, limits), ""};
    } catch (const Exception& error) {
        return {std::nullopt, error.Message()};
    }
}

class PixelLimit : public ::testing::TestWithParam<TLimitCase> {};

TEST_P(PixelLimit, ReadsUpToTheLimitAndRefusesOneMore) {
    REQUIRE_FIXTURES();
    const TLimitCase& c = GetParam();
    const TBytes bytes = ReadBytes(FixturePath(c.Fixture));
    const TBitmap want = Formats::ReadPicture(FixturePath(c.Fixture));
    const std::uint64_t pixels = std::uint64_t(want.Width()) * std::uint64_t(want.Height());
    ASSERT_GT(pixels, 1u);
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "through a pipe" : "from a file");
        const TOutcome at = ReadWithin(bytes, Formats::TReadLimits::All(pixels), pipe);
        ASSERT_TRUE(at.Picture) << at.Message;
        EXPECT_EQ(FirstDifference(*at.Picture, want), "");

        const TOutcome over = ReadWithin(bytes, Formats::TReadLimits::All(pixels - 1), pipe);
        EXPECT_FALSE(over.Picture);
        EXPECT_TRUE(
            over.Message.starts_with(std::string(c.Format) + ": the picture is too large ("))
            << over.Message;
        EXPECT_TRUE(over.Message.ends_with(" pixels; at most " + std::to_string(pixels - 1) + ")"))
            << over.Message;
    }
}

// Of the two limits a format applies exactly one, whichever way it reads:
// with the other one just too low the picture is read, with this one just
// too low it is not.
TEST_P(PixelLimit, AppliesTheLimitOfOneWayOfReading) {
    REQUIRE_FIXTURES();
    const TLimitCase& c = GetParam();
    const TBytes bytes = ReadBytes(FixturePath(c.Fixture));
    const TBitmap want = Formats::ReadPicture(FixturePath(c.Fixture));
    const std::uint64_t pixels = std::uint64_t(want.Width()) * std::uint64_t(want.Height());
    const bool wholeRead = ReadWithin(bytes, {pixels, pixels - 1}, false).Picture.has_value();
    const bool rowsRead = ReadWithin(bytes, {pixels - 1, pixels}, false).Picture.has_value();
    EXPECT_NE(wholeRead, rowsRead) << "read whole: " << wholeRead << ", by rows: " << rowsRead;
    if (std::string(c.Format) == "WebP") {
        EXPECT_TRUE(wholeRead) << "WebP is always read whole";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PixelLimit, ::testing::ValuesIn(LimitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A picture read whole is held whole, and none above MaxPixels is, whatever
// limit is asked: refused by its declared size, before anything is read.
TEST(PixelLimit, NoPictureReadWholeExceedsMaxPixels) {
    // An extended WebP header whose canvas is 20000 x 20000.
    TBytes webp = Text("RIFF____WEBPVP8X");
    webp.insert(webp.end(), {10, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x4E, 0, 0x1F, 0x4E, 0});
    for (int i = 0; i < 4; ++i) {
        webp[4 + i] = static_cast<std::uint8_t>(22 >> (8 * i));
    }
    const TOutcome outcome =
        ReadWithin(webp, Formats::TReadLimits::All(std::uint64_t{1} << 40), true);
    EXPECT_FALSE(outcome.Picture);
    EXPECT_EQ(outcome.Message, "WebP: the picture is too large to be read whole (20000 x 20000 "
                               "pixels; at most 268435456 when read whole)");
}

// Every picture of a stream is read within the stream's limits: a larger one
// after pictures within them fails, and those before it stay read.
TEST(PixelLimit, HoldsForEveryPictureOfAStream) {
    const TBytes stream = Text("P5 2 2 255\n____P5 2 2 255\n____P5 4 4 255\n________________");
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "through a pipe" : "from a file");
        TScratch scratch;
        std::optional<TPipeFeeder> feeder;
        if (pipe) {
            feeder.emplace(stream);
        } else {
            WriteBytes(scratch / "stream", stream);
        }
        Formats::TPictureInput input = pipe ? Formats::TPictureInput(feeder->ReadEnd(), "pipe")
                                            : Formats::TPictureInput(scratch / "stream");
        Formats::TPictureStream pictures(input, Formats::TReadLimits::All(4));
        EXPECT_TRUE(pictures.Next());
        EXPECT_TRUE(pictures.Next());
        try {
            pictures.Next();
            ADD_FAILURE() << "a picture above the limit was read";
        } catch (const EInvalidGraphic& error) {
            EXPECT_EQ(error.Message(),
                      "Picture 3: PNM: the picture is too large (4 x 4 pixels; at most 4)");
        }
    }
}

} // namespace
