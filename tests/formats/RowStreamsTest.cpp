// Pictures read a few rows at a time and edge maps written so: rows read in
// chunks of any size, into rows laid out either way, are the picture's
// pixels; rows written give the bytes of the whole writer; a picture cut
// short keeps the rows before the cut; the limits pick the formats that
// stream from those held whole; and reading by rows holds a few rows only.

#include "RowStreams.h"

#include "BmpFixture.h"
#include "CraftedFiles.h"
#include "DetectEdges.h"
#include "FormatFixtures.h"
#include "MemoryStream.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PipeFeeder.h"
#include "ReadProbeRun.h"
#include "SysUtils.h"
#include "TiffBytes.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace FormatTests;
using Formats::TPictureFormat;
using Formats::TReadLimits;
using Formats::TRowPixels;

constexpr std::uint8_t Guard = 0xA5;

// Reads every row of reader, chunk rows at a time, into a buffer whose rows
// lie one after another with gap guard bytes between them, bottom row first
// in memory when bottomUp is set; the rows, grey ones as R = G = B, make the
// picture returned. A byte written outside the rows fails the test.
TBitmap ReadByRows(Formats::TRowReader& reader, int chunk, bool bottomUp, std::size_t gap = 5) {
    const int width = reader.Width();
    const int height = reader.Height();
    const std::size_t pixelBytes = reader.Pixels() == TRowPixels::Grey ? 1 : 3;
    const std::size_t rowBytes = pixelBytes * std::size_t(width);
    const auto pitch = static_cast<std::ptrdiff_t>(rowBytes + gap);
    std::vector<std::uint8_t> buffer(std::size_t(pitch) * std::size_t(chunk));
    TBitmap picture;
    picture.SetSize(width, height);
    for (int y = 0; y < height; y += chunk) {
        std::fill(buffer.begin(), buffer.end(), Guard);
        const int count = std::min(chunk, height - y);
        std::uint8_t* first = bottomUp ? buffer.data() + (count - 1) * pitch : buffer.data();
        const std::ptrdiff_t step = bottomUp ? -pitch : pitch;
        reader.Read(first, step, count);
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* row = first + i * step;
            std::uint8_t* to = picture.ScanLine(y + i);
            for (std::size_t x = 0; x < std::size_t(width); ++x) {
                for (std::size_t c = 0; c < 3; ++c) {
                    to[3 * x + c] = row[pixelBytes == 1 ? x : 3 * x + c];
                }
            }
            if (!std::all_of(row + rowBytes, row + pitch, [](auto b) { return b == Guard; })) {
                ADD_FAILURE() << "written past row " << y + i;
            }
        }
    }
    return picture;
}

// An input of bytes: a file of the scratch folder, or a pipe fed by a thread.
class TBytesInput {
public:
    TBytesInput(TScratch& scratch, const TBytes& bytes, bool throughPipe) {
        if (throughPipe) {
            Feeder.emplace(bytes);
            Input.emplace(Feeder->ReadEnd(), "pipe");
        } else {
            WriteBytes(scratch / "input", bytes);
            Input.emplace(scratch / "input");
        }
    }
    Formats::TPictureInput& operator*() { return *Input; }

private:
    std::optional<TPipeFeeder> Feeder;
    std::optional<Formats::TPictureInput> Input;
};

// ---- Pictures of every kind, by rows

struct TRowCase {
    std::string Name;
    std::function<TBytes()> Bytes;
    std::function<TBitmap()> Expected;
    TRowPixels Pixels;
};

TRowCase Fixture(const std::string& file, TRowPixels pixels) {
    std::string name = file;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    const std::string stem = file.substr(0, file.rfind('.'));
    return {name, [file] { return ReadBytes(FixturePath(file)); },
            [stem] { return LoadBmp(FixturePath(stem + ".expected.bmp")); }, pixels};
}

// A BMP of width x 9 pixels of bits a pixel, every value a pixel of that
// depth can take turning up; top row first in the file when topDown is set.
// Rows of 13 three-byte pixels end in padding, those of 12 do not.
TBytes Bmp(int bits, bool topDown, std::uint32_t compression = BmpFixture::BiRgb, int width = 13) {
    BmpFixture::FileLayout layout;
    layout.Width = width;
    layout.Height = topDown ? -9 : 9;
    layout.BitsPerPixel = static_cast<std::uint16_t>(bits);
    layout.Compression = compression;
    const std::uint32_t values = bits >= 24 ? 0x1000000u : 1u << std::min(bits, 16);
    if (bits <= 8) {
        for (std::uint32_t i = 0; i < values; ++i) {
            layout.Palette.push_back({static_cast<std::uint8_t>(i * 37),
                                      static_cast<std::uint8_t>(255 - i * 11),
                                      static_cast<std::uint8_t>(i * 5 + 3)});
        }
    }
    if (compression == BmpFixture::BiBitFields) {
        layout.Masks = {0x000003FFu << 20, 0x000003FFu << 10, 0x000003FFu};
    }
    std::vector<std::vector<std::uint32_t>> rows(9);
    for (std::uint32_t y = 0; y < 9; ++y) {
        for (std::uint32_t x = 0; x < std::uint32_t(width); ++x) {
            rows[y].push_back((x * 7919u + y * 104729u + x * y * 31u) % values);
        }
    }
    layout.Pixels = BmpFixture::PackRows(rows, bits);
    return BmpFixture::Build(layout);
}

// The platform's own reader of the whole file, for the pixels a BMP holds.
TBitmap BmpPixels(const TBytes& bytes) {
    TBitmap bitmap;
    bitmap.LoadFromBuffer(bytes);
    bitmap.SetPixelFormat(pf24bit);
    return bitmap;
}

TRowCase BmpCase(const std::string& name, std::function<TBytes()> bytes) {
    return {name, bytes, [bytes] { return BmpPixels(bytes()); }, TRowPixels::Bgr};
}

// A picture of width x height of levels, each pixel channels of them (grey,
// or red, green and blue).
TBitmap LevelsPicture(int width, int height, const std::vector<std::uint8_t>& levels,
                      std::size_t channels) {
    TBitmap picture;
    picture.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < std::size_t(width); ++x) {
            const std::uint8_t* level =
                levels.data() + (std::size_t(y) * std::size_t(width) + x) * channels;
            std::uint8_t* to = picture.ScanLine(y) + 3 * x;
            to[0] = level[channels - 1];
            to[1] = level[channels == 3 ? 1 : 0];
            to[2] = level[0];
        }
    }
    return picture;
}

// A 3 x 2 picture in text: the header, then samples standing for the
// levels given, round(v * 255 / maxval) worked out by hand.
TRowCase Pnm(const std::string& name, const std::string& header, const TBytes& samples,
             const std::vector<std::uint8_t>& levels, TRowPixels pixels) {
    TBytes bytes(header.begin(), header.end());
    Append(bytes, samples);
    const std::size_t channels = pixels == TRowPixels::Grey ? 1 : 3;
    return {name, [bytes] { return bytes; },
            [levels, channels] { return LevelsPicture(3, 2, levels, channels); }, pixels};
}

std::vector<TRowCase> RowCases() {
    const TRowPixels grey = TRowPixels::Grey;
    const TRowPixels bgr = TRowPixels::Bgr;
    std::vector<TRowCase> cases;
    for (const char* file :
         {"png-palette4.png", "png-palette8.png", "png-rgb.png", "png-rgba.png", "png-rgb16.png",
          "png-interlaced.png", "png-rgb16-interlaced.png", "png-odd-chunks.png", "ppm-binary.ppm",
          "ppm-plain.ppm", "ppm16-plain.ppm", "pam-rgb.pam", "pam-rgba.pam", "pam-rgb16.pam",
          "pam-cmyk.pam",
          // Formats read whole, handed out by rows.
          "jpeg-baseline.jpg", "tiff-lzw-rgb.tif", "webp-lossless.webp"}) {
        cases.push_back(Fixture(file, bgr));
    }
    for (const char* file : {"png-grey1.png", "png-grey2.png", "png-grey4.png", "png-grey8.png",
                             "png-grey16.png", "png-grey-alpha.png", "pbm-binary.pbm",
                             "pgm-binary.pgm", "pgm16-binary.pgm", "pbm-plain.pbm", "pgm-plain.pgm",
                             "pam-grey.pam", "pam-grey-alpha.pam", "pam-bilevel.pam"}) {
        cases.push_back(Fixture(file, grey));
    }
    // Grey and alpha of 16 bits, stored: grey round(v * 255 / 65535), worked
    // out by hand, and alpha dropped.
    cases.push_back({"PngGreyAlpha16",
                     [] {
                         // Each row: its filter byte, then grey and alpha of each pixel.
                         const TBytes raw = {0, 0, 0, 0, 255, 255, 255, 255, 0, 128, 0,  0,   1,
                                             0, 1, 1, 0, 0,   254, 254, 0,   0, 48,  57, 255, 255};
                         return PngFile({3, 2, 16, 4, 0}, Stored(raw));
                     },
                     [] {
                         return LevelsPicture(3, 2, {0, 255, 128, 1, 254, 48}, 1);
                     },
                     TRowPixels::Grey});
    // Maximum values other than 255 and 65535, in one and two bytes.
    cases.push_back(Pnm("P5Max1000", "P5 3 2 1000\n", {0, 0, 1, 244, 3, 232, 0, 1, 3, 231, 0, 250},
                        {0, 128, 255, 0, 255, 64}, grey));
    cases.push_back(Pnm("P2Max7", "P2 3 2 7\n",
                        {'0', ' ', '1', ' ', '7', ' ', '3', ' ', '4', ' ', '6', '\n'},
                        {0, 36, 255, 109, 146, 219}, grey));
    cases.push_back(
        Pnm("P6Max100", "P6 3 2 100\n",
            {0, 50, 100, 1, 99, 2, 25, 75, 10, 100, 0, 49, 7, 93, 60, 33, 66, 88},
            {0, 128, 255, 3, 252, 5, 64, 191, 26, 255, 0, 125, 18, 237, 153, 84, 168, 224}, bgr));
    cases.push_back(Pnm("P7Max1000", "P7\nWIDTH 3\nHEIGHT 2\nDEPTH 1\nMAXVAL 1000\nENDHDR\n",
                        {0, 0, 1, 244, 3, 232, 0, 1, 3, 231, 0, 250}, {0, 128, 255, 0, 255, 64},
                        grey));
    for (const bool topDown : {false, true}) {
        const std::string order = topDown ? "TopDown" : "BottomUp";
        for (const int bits : {1, 2, 4, 8, 16, 24, 32}) {
            cases.push_back(BmpCase("Bmp" + std::to_string(bits) + order,
                                    [bits, topDown] { return Bmp(bits, topDown); }));
        }
        cases.push_back(BmpCase("BmpBitFields32" + order,
                                [topDown] { return Bmp(32, topDown, BmpFixture::BiBitFields); }));
        cases.push_back(BmpCase("Bmp24Unpadded" + order,
                                [topDown] { return Bmp(24, topDown, BmpFixture::BiRgb, 12); }));
    }
    cases.push_back(BmpCase("BmpRle8", BmpFixture::SmallRle8));
    return cases;
}

class RowsOfPicture : public ::testing::TestWithParam<TRowCase> {};

TEST_P(RowsOfPicture, InChunksOfAnySizeAreItsPixels) {
    REQUIRE_FIXTURES();
    const TRowCase& row = GetParam();
    const TBytes bytes = row.Bytes();
    const TBitmap want = row.Expected();
    for (const bool throughPipe : {false, true}) {
        for (const int chunk : {1, 7, want.Height()}) {
            for (const bool bottomUp : {false, true}) {
                for (const std::size_t gap : {0, 5}) {
                    SCOPED_TRACE(std::string(throughPipe ? "through a pipe" : "from a file") +
                                 ", chunks of " + std::to_string(chunk) +
                                 (bottomUp ? ", bottom-up rows" : ", top-down rows") + ", gap " +
                                 std::to_string(gap));
                    TScratch scratch;
                    TBytesInput input(scratch, bytes, throughPipe);
                    const auto reader = Formats::OpenRowReader(*input);
                    EXPECT_EQ(reader->Pixels(), row.Pixels);
                    EXPECT_EQ(FirstDifference(ReadByRows(*reader, chunk, bottomUp, gap), want), "");
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RowsOfPicture, ::testing::ValuesIn(RowCases()),
                         [](const auto& info) { return info.param.Name; });

TEST(RowReader, RefusesRowsPastTheEnd) {
    TScratch scratch;
    TBytesInput input(scratch, Bmp(24, true), false);
    const auto reader = Formats::OpenRowReader(*input);
    std::vector<std::uint8_t> rows(3 * 13 * 10);
    EXPECT_THROW(reader->Read(rows.data(), 3 * 13, 10), EReadError);
    reader->Read(rows.data(), 3 * 13, 9);
    EXPECT_THROW(reader->Read(rows.data(), 3 * 13, 1), EReadError);
}

// ---- Pictures cut short

struct TCutCase {
    const char* Name;
    std::function<TBytes()> Bytes;
    // Bytes left of the file, as a share of it.
    double Kept;
    bool ThroughPipe;
};

// An RGB PNG of 200 x 150 pixels of a pattern, in stored blocks: the rows
// lie evenly through the file, and a cut keeps the rows before it. (The
// decoder takes a first piece of the picture data when decoding begins: a
// cut file must hold more than that.)
TBytes StoredPng() {
    const TPngHeader header{200, 150, 8, 2, 0};
    TBytes raw;
    for (std::uint32_t y = 0; y < header.Height; ++y) {
        raw.push_back(0);
        for (std::uint32_t i = 0; i < 3 * header.Width; ++i) {
            raw.push_back(static_cast<std::uint8_t>(i * 7 + y * 13));
        }
    }
    return PngFile(header, Stored(raw));
}

// A grey TIFF of 100 x 200 pixels whose directory comes before its one
// uncompressed strip, which libtiff reads as strips of some 8 KB: a cut
// keeps the directory and the rows before it. (Writers put the directory
// last, where a cut takes it.)
TBytes DirectoryFirstTiff() {
    constexpr std::uint16_t Width = 100;
    constexpr std::uint16_t Height = 200;
    constexpr std::size_t Fields = 7;
    TBytes pixels(std::size_t{Width} * Height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 7 + i / Width * 13);
    }
    return TiffBytes({{256, {Width}},
                      {257, {Height}},
                      {258, {8}},
                      {262, {1}},
                      {273, {static_cast<std::uint16_t>(TiffDataOffset(Fields))}},
                      {278, {Height}},
                      {279, {static_cast<std::uint16_t>(pixels.size())}}},
                     pixels);
}

const TCutCase CutCases[] = {
    {"Png", StoredPng, 0.5, false},
    {"PngThroughPipe", StoredPng, 0.5, true},
    {"Ppm", [] { return ReadBytes(FixturePath("ppm-binary.ppm")); }, 0.5, false},
    {"PgmPlainThroughPipe", [] { return ReadBytes(FixturePath("pgm-plain.pgm")); }, 0.5, true},
    {"Pam16", [] { return ReadBytes(FixturePath("pam-rgb16.pam")); }, 0.7, false},
    {"BmpTopDownThroughPipe", [] { return Bmp(24, true); }, 0.6, true},
    {"Bmp8TopDownThroughPipe", [] { return Bmp(8, true); }, 0.9, true},
    {"Jpeg", [] { return ReadBytes(FixturePath("jpeg-baseline.jpg")); }, 0.6, false},
    {"JpegThroughPipe", [] { return ReadBytes(FixturePath("jpeg-grey.jpg")); }, 0.6, true},
    {"JpegCmyk", [] { return ReadBytes(FixturePath("jpeg-cmyk.jpg")); }, 0.6, false},
    {"Tiff", DirectoryFirstTiff, 0.6, false},
    {"TiffThroughPipe", DirectoryFirstTiff, 0.6, true},
};

class CutPicture : public ::testing::TestWithParam<TCutCase> {};

TEST_P(CutPicture, FailsAfterHandingOutTheRowsBeforeTheCut) {
    REQUIRE_FIXTURES();
    const TCutCase& cut = GetParam();
    TBytes bytes = cut.Bytes();
    TScratch scratch;
    WriteBytes(scratch / "whole", bytes);
    const TBitmap want = Formats::ReadPicture(scratch / "whole");
    bytes.resize(static_cast<std::size_t>(double(bytes.size()) * cut.Kept));
    TBytesInput input(scratch, bytes, cut.ThroughPipe);
    const auto reader = Formats::OpenRowReader(*input);
    const std::size_t pixelBytes = reader->Pixels() == TRowPixels::Grey ? 1 : 3;
    std::vector<std::uint8_t> row(pixelBytes * std::size_t(reader->Width()));
    int delivered = 0;
    try {
        for (; delivered < reader->Height(); ++delivered) {
            reader->Read(row.data(), 0, 1);
            for (std::size_t x = 0; x < std::size_t(reader->Width()); ++x) {
                for (std::size_t c = 0; c < 3; ++c) {
                    ASSERT_EQ(row[pixelBytes == 1 ? x : 3 * x + c],
                              want.ScanLine(delivered)[3 * x + c])
                        << "row " << delivered << ", pixel " << x;
                }
            }
        }
        ADD_FAILURE() << "every row was read from a picture cut short";
    } catch (const Exception& error) {
        EXPECT_GT(delivered, 0) << error.Message();
        EXPECT_LT(delivered, reader->Height());
    }
    // A reader that failed hands out nothing more.
    EXPECT_ANY_THROW(reader->Read(row.data(), 0, 1));
}

INSTANTIATE_TEST_SUITE_P(Formats, CutPicture, ::testing::ValuesIn(CutCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Limits

constexpr std::uint64_t Big = std::uint64_t{1} << 40;
// Pixels of the 67 x 45 fixtures.
constexpr std::uint64_t FixturePixels = 67 * 45;

struct TLimitCase {
    const char* Name;
    std::function<TBytes()> Bytes;
    bool ThroughPipe;
    TReadLimits Limits;
    // The start of the refusal, or nothing when the picture is read.
    const char* Refusal;
};

const TLimitCase LimitCases[] = {
    {"PngOverTheStreamedLimit",
     [] { return ReadBytes(FixturePath("png-rgb.png")); },
     false,
     {Big, FixturePixels - 1},
     "PNG: the picture is too large (67 x 45 pixels; at most 3014)"},
    {"PngAtTheStreamedLimit",
     [] { return ReadBytes(FixturePath("png-rgb.png")); },
     false,
     {1, FixturePixels},
     nullptr},
    // Interlaced pictures are held whole.
    {"InterlacedPngOverTheWholeLimit",
     [] { return ReadBytes(FixturePath("png-interlaced.png")); },
     false,
     {FixturePixels - 1, Big},
     "PNG: the picture is too large (67 x 45 pixels; at most 3014)"},
    {"PnmOverTheStreamedLimit",
     [] { return ReadBytes(FixturePath("ppm-binary.ppm")); },
     true,
     {Big, FixturePixels - 1},
     "PNM: the picture is too large (67 x 45 pixels; at most 3014)"},
    {"PamAtTheStreamedLimit",
     [] { return ReadBytes(FixturePath("pam-rgb.pam")); },
     true,
     {1, FixturePixels},
     nullptr},
    {"TopDownBmpFromAPipeStreams", [] { return Bmp(24, true); }, true, {1, 117}, nullptr},
    {"TopDownBmpOverTheStreamedLimit",
     [] { return Bmp(24, true); },
     true,
     {Big, 116},
     "BMP: the picture is too large (13 x 9 pixels; at most 116)"},
    {"BottomUpBmpFromAFileStreams", [] { return Bmp(8, false); }, false, {1, 117}, nullptr},
    // Bottom-up rows from a pipe come last row first: held whole.
    {"BottomUpBmpFromAPipeIsHeldWhole",
     [] { return Bmp(8, false); },
     true,
     {116, Big},
     "BMP: the picture is too large (13 x 9 pixels; at most 116)"},
    {"RleBmpIsHeldWhole",
     BmpFixture::SmallRle8,
     false,
     {7, Big},
     "BMP: the picture is too large (4 x 2 pixels; at most 7)"},
};

class ReadLimit : public ::testing::TestWithParam<TLimitCase> {};

TEST_P(ReadLimit, HoldsTheStreamedOrTheWholeLimit) {
    REQUIRE_FIXTURES();
    const TLimitCase& limit = GetParam();
    TScratch scratch;
    TBytesInput input(scratch, limit.Bytes(), limit.ThroughPipe);
    if (limit.Refusal == nullptr) {
        const auto reader = Formats::OpenRowReader(*input, limit.Limits);
        EXPECT_GT(ReadByRows(*reader, 4, false).Width(), 0);
        return;
    }
    try {
        Formats::OpenRowReader(*input, limit.Limits);
        ADD_FAILURE() << "read, not refused";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(), limit.Refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ReadLimit, ::testing::ValuesIn(LimitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Headers of pictures far beyond what memory holds: with the default limits
// the readers open them, holding no picture, and fail at the first row,
// whose data is not there; a larger one is refused naming the limit.
TEST(ReadLimit, OpensPicturesOfManyGigapixelsWithoutHoldingThem) {
    const TBytes png = PngFile({100000, 100000, 8, 2, 0}, StoredZeros(5000));
    const std::string pnm = "P6 100000 100000 255\n";
    const TBytes bmp = [] {
        BmpFixture::FileLayout layout;
        layout.Width = 100000;
        layout.Height = -100000;
        return BmpFixture::Build(layout);
    }();
    for (const TBytes& bytes : {png, TBytes(pnm.begin(), pnm.end()), bmp}) {
        TScratch scratch;
        // A pipe: a file too short for a BMP's rows is refused at once.
        TBytesInput input(scratch, bytes, true);
        const auto reader = Formats::OpenRowReader(*input);
        ASSERT_EQ(reader->Width(), 100000);
        ASSERT_EQ(reader->Height(), 100000);
        std::vector<std::uint8_t> row(3 * 100000);
        EXPECT_THROW(reader->Read(row.data(), 0, 1), Exception);
    }
    TScratch scratch;
    TBytesInput input(scratch, PngFile({200000, 100000, 8, 2, 0}, StoredZeros(0)), false);
    try {
        Formats::OpenRowReader(*input);
        ADD_FAILURE() << "not refused";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(),
                  "PNG: the picture is too large (200000 x 100000 pixels; at most " +
                      std::to_string(TReadLimits{}.StreamedMaxPixels) + ")");
    }
}

// ---- Writing by rows

// An edge map with edges in every direction, 67 pixels wide: one-bit rows
// end in a partial byte.
TBitmap EdgeMap() {
    return DetectEdges(LoadBmp(FixturePath("png-rgb.expected.bmp")));
}

struct TWrittenFormat {
    const char* Name;
    TPictureFormat Format;
};

const TWrittenFormat WrittenFormats[] = {
    {"Bmp", TPictureFormat::Bmp},   {"Png", TPictureFormat::Png},   {"Jpeg", TPictureFormat::Jpeg},
    {"Tiff", TPictureFormat::Tiff}, {"WebP", TPictureFormat::WebP}, {"Pbm", TPictureFormat::Pbm},
    {"Pgm", TPictureFormat::Pgm},   {"Ppm", TPictureFormat::Ppm},
};

class RowWriterOfEachFormat : public ::testing::TestWithParam<TWrittenFormat> {};

TEST_P(RowWriterOfEachFormat, WritesTheBytesOfTheWholeWriter) {
    REQUIRE_FIXTURES();
    const TBitmap edges = EdgeMap();
    TMemoryStream whole;
    Formats::WritePicture(whole, edges, GetParam().Format);
    const int width = edges.Width();
    const int height = edges.Height();
    // The map as the pass gives it: a byte a pixel, rows with a gap between.
    const std::ptrdiff_t pitch = width + 3;
    std::vector<std::uint8_t> map(std::size_t(pitch) * std::size_t(height), Guard);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            map[std::size_t(y * pitch + x)] = edges.ScanLine(y)[3 * x];
        }
    }
    for (const int chunk : {1, 7, height}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        TMemoryStream rows;
        const auto writer = Formats::OpenRowWriter(rows, GetParam().Format, width, height);
        for (int y = 0; y < height; y += chunk) {
            writer->Write(map.data() + y * pitch, pitch, std::min(chunk, height - y));
        }
        writer->Finish();
        EXPECT_TRUE(rows.Bytes == whole.Bytes)
            << rows.Bytes.size() << " bytes written by rows, " << whole.Bytes.size() << " whole";
    }
}

TEST_P(RowWriterOfEachFormat, RefusesRowsPastTheEndAndAnIncompleteMap) {
    TMemoryStream stream;
    const auto writer = Formats::OpenRowWriter(stream, GetParam().Format, 8, 3);
    const std::vector<std::uint8_t> rows(8 * 4, 255);
    EXPECT_THROW(writer->Write(rows.data(), 8, 4), EInvalidGraphic);
    writer->Write(rows.data(), 8, 2);
    EXPECT_THROW(writer->Finish(), EInvalidGraphic);
}

INSTANTIATE_TEST_SUITE_P(Formats, RowWriterOfEachFormat, ::testing::ValuesIn(WrittenFormats),
                         [](const auto& info) { return std::string(info.param.Name); });

// Maps that a format written whole cannot take are refused when the writer
// is opened, before the pass has made them.
TEST(RowWriterOfEachFormat, RefusesAtOnceAMapItsFormatCannotTake) {
    struct TCase {
        TPictureFormat Format;
        int Width;
        int Height;
        const char* Refusal;
    };
    const TCase cases[] = {
        // 4.8 GB of rows; a BMP file holds at most 4 GB.
        {TPictureFormat::Bmp, 40000, 40000,
         "BMP: the edge map is too large for a BMP file (40000 x 40000 pixels; at most 4 GB)"},
        {TPictureFormat::WebP, 16384, 2,
         "WebP: the picture is too large for WebP (at most 16383 pixels a side)"},
        {TPictureFormat::Png, 0, 2, "Cannot save an empty bitmap"},
    };
    for (const TCase& c : cases) {
        TMemoryStream stream;
        try {
            Formats::OpenRowWriter(stream, c.Format, c.Width, c.Height);
            ADD_FAILURE() << "not refused: " << c.Refusal;
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), c.Refusal);
        }
        EXPECT_TRUE(stream.Bytes.empty());
    }
}

// ---- Memory

// A picture of 20000 x 4000 pixels, 240 MB as the 24-bit picture, read in a
// child process 64 rows at a time: it holds a few rows, far from the picture
// that reading it whole holds. Written by rows itself, a stripe pattern
// that changes from row to row, in each format that is read by rows.
class LargePicture : public ::testing::TestWithParam<TPictureFormat> {};

TEST_P(LargePicture, IsReadHoldingAFewRows) {
    constexpr int Width = 20000;
    constexpr int Height = 4000;
    TScratch scratch;
    const std::string path = scratch / "large";
    {
        TMemoryStream stream;
        const auto writer = Formats::OpenRowWriter(stream, GetParam(), Width, Height);
        std::vector<std::uint8_t> row(Width);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                row[std::size_t(x)] = (x + y / 3) % 7 < 3 ? 255 : 0;
            }
            writer->Write(row.data(), Width, 1);
        }
        writer->Finish();
        WriteBytes(path, stream.Bytes);
    }
    constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
    const std::uint64_t picture = 3ull * Width * Height;
    const TRun byRows = RunProbe(scratch, {path, "64"}, -1);
    EXPECT_EQ(byRows.Output, "20000 x 4000");
    EXPECT_GT(byRows.PeakBytes, 0u) << "the probe did not say its peak";
    EXPECT_LT(byRows.PeakBytes, picture / 4) << byRows.PeakBytes / MiB << " MiB by rows";
    // The measure itself: reading whole holds the picture.
    const TRun whole = RunProbe(scratch, {path}, -1);
    EXPECT_EQ(whole.Output, "20000 x 4000");
    EXPECT_GT(whole.PeakBytes, picture) << whole.PeakBytes / MiB << " MiB whole";
    RecordProperty("RowsPeakKiB", std::to_string(byRows.PeakBytes / 1024));
    RecordProperty("WholePeakKiB", std::to_string(whole.PeakBytes / 1024));
}

INSTANTIATE_TEST_SUITE_P(Formats, LargePicture,
                         ::testing::Values(TPictureFormat::Png, TPictureFormat::Tiff,
                                           TPictureFormat::Jpeg),
                         [](const auto& info) {
                             return Formats::FormatExtension(info.param).substr(1);
                         });

} // namespace
