// A TIFF whose strip byte counts do not fit its strips reads alike from a file
// and, the very same bytes, through a pipe. libtiff goes other ways for a file
// it has mapped in memory: otherwise an uncompressed strip is read whole from
// its offset whatever its count, but a mapped one is taken as long as its
// count says, so a count of 0, or one past the file's end, is refused. A
// reader that mapped one kind of input and not the other gave two answers for
// one file.

#include "FormatFixtures.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PipeFeeder.h"
#include "SysUtils.h"
#include "TiffBytes.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>

namespace {

using namespace FormatTests;
using TBytes = std::vector<std::uint8_t>;

// The picture: two rows of four grey levels.
constexpr std::uint16_t Width = 4;
const TBytes Rows[] = {{10, 20, 30, 40}, {50, 60, 70, 80}};

constexpr std::uint16_t Uncompressed = 1;
constexpr std::uint16_t PackBits = 32773;

// The picture as a TIFF whose strip i holds strips[i] (one after another,
// after the directory) and claims counts[i] bytes.
TBytes GreyTiff(std::uint16_t rowsPerStrip, std::uint16_t compression,
                const std::vector<TBytes>& strips, std::vector<std::uint16_t> counts) {
    constexpr std::size_t FieldCount = 8;
    std::vector<std::uint16_t> offsets;
    TBytes data;
    for (const TBytes& strip : strips) {
        offsets.push_back(static_cast<std::uint16_t>(TiffDataOffset(FieldCount) + data.size()));
        data.insert(data.end(), strip.begin(), strip.end());
    }
    const std::vector<TTiffField> fields = {
        {256, {Width}},
        {257, {static_cast<std::uint16_t>(std::size(Rows))}},
        {258, {8}},
        {259, {compression}},
        {262, {1}}, // grey, 0 is black
        {273, offsets},
        {278, {rowsPerStrip}},
        {279, std::move(counts)},
    };
    return TiffBytes(fields, data);
}

TBytes BothRows() {
    return {Rows[0][0], Rows[0][1], Rows[0][2], Rows[0][3],
            Rows[1][0], Rows[1][1], Rows[1][2], Rows[1][3]};
}

// A row packed as one PackBits literal run.
TBytes Literal(const TBytes& row) {
    TBytes run(row.size() + 1);
    run[0] = static_cast<std::uint8_t>(row.size() - 1);
    std::copy(row.begin(), row.end(), run.begin() + 1);
    return run;
}

// A picture as text: its size, then each row's pixels, grey ones as their
// level and others as "blue.green.red".
std::string Describe(const TBitmap& picture) {
    std::ostringstream text;
    text << picture.Width() << "x" << picture.Height();
    for (int y = 0; y < picture.Height(); ++y) {
        text << (y == 0 ? ":" : " |");
        const std::uint8_t* pixel = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x, pixel += 3) {
            text << " " << int{pixel[0]};
            if (pixel[1] != pixel[0] || pixel[2] != pixel[0]) {
                text << "." << int{pixel[1]} << "." << int{pixel[2]};
            }
        }
    }
    return text.str();
}

// What reading gives: the picture as Describe puts it, or the message it was
// refused with.
std::string Outcome(const std::function<TBitmap()>& read) {
    try {
        return Describe(read());
    } catch (const Exception& error) {
        return error.Message();
    }
}

// A picture of Rows as a TIFF whose strip i holds Strips[i] and claims
// Counts[i] bytes.
struct TStripCase {
    const char* Name;
    std::uint16_t RowsPerStrip;
    std::uint16_t Compression;
    std::vector<TBytes> Strips;
    std::vector<std::uint16_t> Counts;
    // Whether both read the picture; otherwise both refuse it as a TIFF.
    bool Loads;
};

const TStripCase StripCases[] = {
    // The file the fuzzer found: its strips are all there, one claims none.
    {"SecondStripCountZero", 1, Uncompressed, {Rows[0], Rows[1]}, {4, 0}, true},
    {"EveryStripCountZero", 1, Uncompressed, {Rows[0], Rows[1]}, {0, 0}, true},
    {"StripCountsPastTheEnd", 1, Uncompressed, {Rows[0], Rows[1]}, {1000, 1000}, true},
    {"SecondStripCountPastTheEnd", 1, Uncompressed, {Rows[0], Rows[1]}, {4, 1000}, true},
    // libtiff works out a lone strip's count from the picture's size.
    {"LoneStripCountZero", 2, Uncompressed, {BothRows()}, {0}, true},
    // A compressed strip is taken as long as it claims to be, mapped or not.
    {"PackBitsStripCountZero", 1, PackBits, {Literal(Rows[0]), Literal(Rows[1])}, {5, 0}, false},
    {"SecondStripMissing", 1, Uncompressed, {Rows[0], {}}, {4, 4}, false},
};

void PrintTo(const TStripCase& stripCase, std::ostream* out) {
    *out << stripCase.Name;
}

class StripCount : public ::testing::TestWithParam<TStripCase> {};

TEST_P(StripCount, ReadsAlikeFromAFileAndThroughAPipe) {
    const TStripCase& stripCase = GetParam();
    const TBytes bytes =
        GreyTiff(stripCase.RowsPerStrip, stripCase.Compression, stripCase.Strips, stripCase.Counts);
    TScratch scratch;
    const std::string path = scratch / "picture.tif";
    WriteBytes(path, bytes);
    const std::string fromFile = Outcome([&] { return Formats::ReadPicture(path); });
    TPipeFeeder feeder(bytes);
    Formats::TPictureInput pipe(feeder.ReadEnd(), "pipe");
    const std::string fromPipe = Outcome([&] { return Formats::ReadPicture(pipe); });

    EXPECT_EQ(fromFile, fromPipe) << "file and pipe disagree";
    if (stripCase.Loads) {
        EXPECT_EQ(fromFile, "4x2: 10 20 30 40 | 50 60 70 80");
    } else {
        EXPECT_TRUE(fromFile.starts_with("TIFF: ")) << fromFile;
    }
}

INSTANTIATE_TEST_SUITE_P(Tiff, StripCount, ::testing::ValuesIn(StripCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
