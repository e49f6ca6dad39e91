// JPEGs read a few rows at a time: the rows the whole reader gives, in
// chunks of one row, of seven and of the whole picture, for every kind of
// JPEG among the fixtures; a rotated one through the whole picture.

#include "FormatFixtures.h"
#include "FormatReaders.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PipeFeeder.h"
#include "RowReading.h"
#include "SysUtils.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace FormatTests;

class JpegRows : public testing::TestWithParam<const char*> {};

TEST_P(JpegRows, HandOutTheRowsOfTheWholeReader) {
    REQUIRE_FIXTURES();
    const std::string path = FixturePath(std::string(GetParam()) + ".jpg");
    const TBitmap whole = Formats::ReadPicture(path);
    for (const int chunk : {1, 7, whole.Height()}) {
        Formats::TPictureInput input(path);
        const auto rows = Formats::OpenJpegRowReader(input, {});
        // A grey picture costs a byte a pixel.
        EXPECT_EQ(rows->Pixels(), std::string(GetParam()) == "jpeg-grey"
                                      ? Formats::TRowPixels::Grey
                                      : Formats::TRowPixels::Bgr);
        EXPECT_EQ(FirstRowDifference(*rows, whole, chunk), "");
    }
    // From a pipe, which the decoder reads as it goes.
    TPipeFeeder feeder(ReadBytes(path));
    Formats::TPictureInput pipe(feeder.ReadEnd(), "pipe");
    EXPECT_EQ(FirstRowDifference(*Formats::OpenJpegRowReader(pipe, {}), whole, 5), "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegRows,
                         testing::Values("jpeg-baseline", "jpeg-progressive", "jpeg-grey",
                                         "jpeg-cmyk", "jpeg-444", "jpeg-sampling1x3",
                                         "jpeg-no-end-marker", "jpeg-extraneous",
                                         "jpeg-orientation1", "jpeg-orientation6",
                                         "jpeg-orientation3"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

// An upright JPEG is held to the limit for streams, a rotated one, read
// whole, to the limit for whole pictures.
TEST(JpegRowsLimits, AreTheLimitsOfTheirWayOfReading) {
    REQUIRE_FIXTURES();
    struct TCase {
        const char* Name;
        bool StreamLimitBelow;
        bool Read;
    };
    const TCase cases[] = {
        {"jpeg-orientation1", true, false},
        {"jpeg-orientation1", false, true},
        {"jpeg-orientation6", true, true},
        {"jpeg-orientation6", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (c.StreamLimitBelow ? ", stream limit below" : ""));
        const std::string path = FixturePath(std::string(c.Name) + ".jpg");
        const TBitmap whole = Formats::ReadPicture(path);
        const std::uint64_t below =
            std::uint64_t(whole.Width()) * std::uint64_t(whole.Height()) - 1;
        const Formats::TReadLimits limits = c.StreamLimitBelow
                                                ? Formats::TReadLimits{Formats::MaxPixels, below}
                                                : Formats::TReadLimits{below, Formats::MaxPixels};
        Formats::TPictureInput input(path);
        if (c.Read) {
            EXPECT_EQ(FirstRowDifference(*Formats::OpenJpegRowReader(input, limits), whole, 9), "");
        } else {
            EXPECT_THROW(Formats::OpenJpegRowReader(input, limits), EInvalidGraphic);
        }
    }
}

TEST(JpegRowsCutShort, FailAsTheWholeReaderDoes) {
    REQUIRE_FIXTURES();
    std::vector<std::uint8_t> bytes = ReadBytes(FixturePath("jpeg-baseline.jpg"));
    bytes.resize(bytes.size() * 6 / 10);
    TScratch scratch;
    WriteBytes(scratch / "cut.jpg", bytes);
    Formats::TPictureInput input(scratch / "cut.jpg");
    const auto rows = Formats::OpenJpegRowReader(input, {});
    std::vector<std::uint8_t> band(std::size_t(rows->Width()) * 3 * std::size_t(rows->Height()));
    try {
        rows->Read(band.data(), rows->Width() * 3, rows->Height());
        ADD_FAILURE() << "a cut JPEG was read whole";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message(), "JPEG: the file is truncated");
    }
}

} // namespace
