// The row writers: the bytes of the whole writer whatever rows come at a
// time, and a map cut short refused rather than written as if whole.

#include "FormatFixtures.h"
#include "FormatWriters.h"
#include "MapRows.h"
#include "SysUtils.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using namespace FormatTests;

// Whole and Open must belong to the same format, since the first test compares their output byte
// for byte. The entries of Cases are filled by position, so the order of the fields matters.
struct TWriterCase {
    const char* Name;
    void (*Whole)(TStream&, const TBitmap&);
    std::unique_ptr<Formats::TRowWriter> (*Open)(TStream&, int, int);
    int Width;
    int Height;
};

std::unique_ptr<Formats::TRowWriter> OpenTiff(TStream& stream, int width, int height) {
    return Formats::OpenTiffRowWriter(stream, width, height);
}

// One pixel, rows shorter than a byte, rows across many strips or bands.
const TWriterCase Cases[] = {
    {"TiffOnePixel", Formats::WriteTiff, OpenTiff, 1, 1},
    {"TiffShortRows", Formats::WriteTiff, OpenTiff, 5, 3},
    {"TiffOddSize", Formats::WriteTiff, OpenTiff, 97, 61},
    {"TiffManyStrips", Formats::WriteTiff, OpenTiff, 2000, 300},
    {"JpegOnePixel", Formats::WriteJpeg, Formats::OpenJpegRowWriter, 1, 1},
    {"JpegOddSize", Formats::WriteJpeg, Formats::OpenJpegRowWriter, 97, 61},
    {"JpegManyBands", Formats::WriteJpeg, Formats::OpenJpegRowWriter, 300, 200},
};

class RowWriter : public testing::TestWithParam<TWriterCase> {};

TEST_P(RowWriter, WritesTheBytesOfTheWholeWriterInAnyChunks) {
    const TWriterCase& c = GetParam();
    const TMap map = RandomMap(c.Width, c.Height, 7);
    TMemoryStream whole;
    c.Whole(whole, AsPicture(map));
    // Two empty streams would compare equal, so the reference must hold something first.
    ASSERT_FALSE(whole.Bytes.empty());
    // 7 divides none of the heights in Cases, so it leaves a remainder: 61 rows are eight sevens
    // and five.
    for (const int chunk : {1, 7, map.Height}) {
        TMemoryStream rows;
        WriteInChunks(*c.Open(rows, map.Width, map.Height), map, chunk);
        EXPECT_EQ(rows.Bytes, whole.Bytes) << "chunks of " << chunk;
    }
}

TEST_P(RowWriter, RefusesMoreRowsThanTheMapAndAMapCutShort) {
    const TWriterCase& c = GetParam();
    // A fixed 10 x 10 map, so that the row counts below hold whatever the size of the case, which
    // supplies only Open.
    const TMap map = RandomMap(10, 10, 4);
    TMemoryStream stream;
    const auto writer = c.Open(stream, map.Width, map.Height);
    writer->Write(map.Pixels.data(), map.Width, 9);
    // Nine rows are in, so two more would make eleven of ten. The refused rows must not count:
    // Finish still has to see a map one row short.
    EXPECT_THROW(writer->Write(map.Pixels.data(), map.Width, 2), EInvalidGraphic);
    EXPECT_THROW(writer->Finish(), EInvalidGraphic);
}

// The names become parts of test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Formats, RowWriter, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
