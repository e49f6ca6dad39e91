// Inputs that are not pictures, or not whole ones, are refused with a message
// that names the format, before anything of a picture's size is allocated
// and, for endless streams, after a bounded amount of reading.

#include "CraftedFiles.h"
#include "FormatFixtures.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PipeFeeder.h"
#include "SysUtils.h"
#include "TiffBytes.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace FormatTests;
using TBytes = std::vector<std::uint8_t>;

TBytes Text(const std::string& text) {
    return {text.begin(), text.end()};
}

TBytes Concat(TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The fixture cut to fraction of its length.
TBytes Cut(const std::string& name, double fraction) {
    TBytes bytes = ReadBytes(FixturePath(name));
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * fraction));
    return bytes;
}

void PutLittle32(TBytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A baseline frame header for width x height, three components.
TBytes JpegStart(int width, int height) {
    return {0xFF,
            0xD8,
            0xFF,
            0xC0,
            0x00,
            0x11,
            0x08,
            static_cast<std::uint8_t>(height >> 8),
            static_cast<std::uint8_t>(height),
            static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(width),
            0x03,
            0x01,
            0x22,
            0x00,
            0x02,
            0x11,
            0x01,
            0x03,
            0x11,
            0x01};
}

// An extended WebP whose canvas is width x height.
TBytes WebPCanvas(std::uint32_t width, std::uint32_t height, std::uint32_t riffSize) {
    TBytes bytes = Concat(Text("RIFF____WEBPVP8X"), {10, 0, 0, 0, 0, 0, 0, 0});
    PutLittle32(bytes, 4, riffSize);
    for (std::uint32_t side : {width - 1, height - 1}) {
        for (int i = 0; i < 3; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(side >> (8 * i)));
        }
    }
    return bytes;
}

// A BigTIFF whose one directory declares width x height grey pixels.
TBytes BigTiffOfSize(std::uint32_t width, std::uint32_t height) {
    TBytes bytes = Text("II+");
    bytes.push_back(0);
    AppendLittle(bytes, 8, 2);
    AppendLittle(bytes, 0, 2);
    AppendLittle(bytes, 16, 4);
    AppendLittle(bytes, 0, 4);
    const std::uint32_t fields[][2] = {{256, width}, {257, height}, {258, 8}, {262, 1}};
    AppendLittle(bytes, 4, 4);
    AppendLittle(bytes, 0, 4);
    for (const auto& field : fields) {
        AppendLittle(bytes, field[0], 2);
        AppendLittle(bytes, 4, 2); // LONG
        AppendLittle(bytes, 1, 4);
        AppendLittle(bytes, 0, 4);
        AppendLittle(bytes, field[1], 4);
        AppendLittle(bytes, 0, 4);
    }
    bytes.insert(bytes.end(), 8, 0);
    return bytes;
}

// The headers of a 24-bit BMP of width x height (top-down when height < 0),
// with no pixels.
TBytes BmpOfSize(std::int32_t width, std::int32_t height) {
    TBytes bytes = Text("BM");
    AppendLittle(bytes, 54, 4);
    AppendLittle(bytes, 0, 4);
    AppendLittle(bytes, 54, 4);
    AppendLittle(bytes, 40, 4);
    AppendLittle(bytes, static_cast<std::uint32_t>(width), 4);
    AppendLittle(bytes, static_cast<std::uint32_t>(height), 4);
    AppendLittle(bytes, 1, 2);
    AppendLittle(bytes, 24, 2);
    bytes.insert(bytes.end(), 24, 0);
    return bytes;
}

TEST(BmpAboveTheCap, KeepsTheWindowsMessage) {
    TScratch scratch;
    WriteBytes(scratch / "big.bmp", BmpOfSize(20000, -20000));
    TBitmap bitmap;
    try {
        bitmap.LoadFromFile(scratch / "big.bmp");
        ADD_FAILURE() << "a picture above the cap was loaded";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Bitmap image is not valid");
    }
}

// png-rgb.png with the CRC of its first IDAT chunk changed.
TBytes PngWithBadCrc() {
    TBytes bytes = ReadBytes(FixturePath("png-rgb.png"));
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t idat = text.find("IDAT");
    if (idat != std::string::npos && idat >= 4) {
        const std::size_t length = std::size_t{bytes[idat - 4]} << 24 |
                                   std::size_t{bytes[idat - 3]} << 16 |
                                   std::size_t{bytes[idat - 2]} << 8 | bytes[idat - 1];
        bytes.at(idat + 4 + length) ^= 0x55;
    }
    return bytes;
}

struct TRefusal {
    const char* Name;
    std::function<TBytes()> Bytes;
    // The start of the message; the whole message when Exact.
    const char* Message;
    bool Exact = false;
};

const TRefusal Refusals[] = {
    {"Empty", [] { return TBytes{}; }, "Stream read error", true},
    {"UnknownFormat", [] { return Text("hello, world\n"); }, "Unknown picture format", true},
    {"PngTruncated", [] { return Cut("png-rgb.png", 0.6); }, "PNG: the file is truncated", true},
    {"PngHeaderOnly", [] { return Cut("png-rgb.png", 0.2); }, "PNG: "},
    {"PngBadCrc", PngWithBadCrc, "PNG: invalid chunk checksum", true},
    {"PngTooLarge", [] { return ReadBytes(FixturePath("png-huge.png")); },
     "PNG: the picture is too large (20000 x 20000 pixels; at most 268435456)", true},
    {"JpegTruncated", [] { return Cut("jpeg-baseline.jpg", 0.6); }, "JPEG: the file is truncated",
     true},
    {"JpegProgressiveTruncated", [] { return Cut("jpeg-progressive.jpg", 0.5); }, "JPEG: "},
    {"JpegHeadersOnly", [] { return Cut("jpeg-baseline.jpg", 0.05); }, "JPEG: "},
    {"JpegTooLarge", [] { return JpegStart(65535, 65535); },
     "JPEG: the picture is too large (65535 x 65535 pixels; at most 268435456)", true},
    {"TiffTruncated", [] { return Cut("tiff-lzw-rgb.tif", 0.6); }, "TIFF: the file is truncated",
     true},
    {"TiffTilesTruncated", [] { return Cut("tiff-tiles-rgb.tif", 0.5); }, "TIFF: "},
    {"TiffTooLarge", [] { return TiffOfSize(20000, 20000); },
     "TIFF: the picture is too large (20000 x 20000 pixels; at most 268435456)", true},
    {"WebPTruncated", [] { return Cut("webp-lossless.webp", 0.6); }, "WebP: the file is truncated",
     true},
    {"WebPLossyTruncated", [] { return Cut("webp-lossy.webp", 0.6); },
     "WebP: the file is truncated", true},
    {"WebPTooLarge", [] { return WebPCanvas(20000, 20000, 22); },
     "WebP: the picture is too large (20000 x 20000 pixels; at most 268435456)", true},
    // A RIFF length far beyond the file is not taken at its word.
    {"WebPRiffLengthBeyondTheFile", [] { return WebPCanvas(16, 16, 0xFFFFFFF0u); },
     "WebP: the file is truncated", true},
    {"PpmTruncated", [] { return Cut("ppm-binary.ppm", 0.6); }, "PNM: the file is truncated", true},
    {"PgmPlainTruncated", [] { return Cut("pgm-plain.pgm", 0.6); }, "PNM: the file is truncated",
     true},
    {"Pgm16Truncated", [] { return Cut("pgm16-binary.pgm", 0.6); }, "PNM: the file is truncated",
     true},
    // Sides the codec libraries refuse only with "arithmetic overflow" and
    // "Integer overflow".
    {"PngSidesOfTwoToThe31",
     [] {
         return PngFile({0x7FFFFFFF, 0x7FFFFFFF}, StoredZeros(0));
     },
     "PNG: the picture is too large (2147483647 x 2147483647 pixels; at most 268435456)", true},
    {"BigTiffSidesOfTwoToThe32", [] { return BigTiffOfSize(0xFFFFFFFFu, 0xFFFFFFFFu); },
     "TIFF: the picture is too large (4294967295 x 4294967295 pixels; at most 268435456)", true},
    // The window's reader says "Bitmap image is not valid" (BmpAboveTheCap
    // below); the tool and the library name the size.
    {"BmpTooLarge", [] { return BmpOfSize(20000, -20000); },
     "BMP: the picture is too large (20000 x 20000 pixels; at most 268435456)", true},
    {"PnmTooLarge", [] { return Text("P5 20000 20000 255\n"); },
     "PNM: the picture is too large (20000 x 20000 pixels; at most 268435456)", true},
    {"PnmNoPixels", [] { return Text("P6 0 5 255\n"); }, "PNM: the picture has no pixels (0 x 5)",
     true},
    {"PnmSampleAboveMaximum", [] { return Text("P2 2 1 10 5 11\n"); },
     "PNM: a sample exceeds the maximum value", true},
    {"PnmMaximumTooLarge", [] { return Text("P2 2 1 65536 5 11\n"); },
     "PNM: the maximum value is not between 1 and 65535", true},
    {"PnmWidthNotANumber", [] { return Text("P5 x 1 255\n"); }, "PNM: the width is not a number",
     true},
    {"PbmPlainBadDigit", [] { return Text("P1 2 1\n0 2\n"); },
     "PNM: a PBM sample is neither 0 nor 1", true},
};

class Refusal : public ::testing::TestWithParam<TRefusal> {};

// The message ReadPicture gives for bytes, read from a file and through a
// pipe; both must be the same Exception.
std::string MessageFor(const TBytes& bytes, const std::string& path) {
    WriteBytes(path, bytes);
    std::string fromFile = "(read)";
    try {
        Formats::ReadPicture(path);
    } catch (const Exception& error) {
        fromFile = error.Message();
    }
    TPipeFeeder feeder(bytes);
    Formats::TPictureInput pipe(feeder.ReadEnd(), "pipe");
    std::string fromPipe = "(read)";
    try {
        Formats::ReadPicture(pipe);
    } catch (const Exception& error) {
        fromPipe = error.Message();
    }
    EXPECT_EQ(fromFile, fromPipe) << "file and pipe disagree";
    return fromFile;
}

TEST_P(Refusal, NamesTheFormatAndTheFault) {
    REQUIRE_FIXTURES();
    const TRefusal& refusal = GetParam();
    TScratch scratch;
    const std::string message = MessageFor(refusal.Bytes(), scratch / "input");
    if (refusal.Exact) {
        EXPECT_EQ(message, refusal.Message);
    } else {
        EXPECT_TRUE(message.starts_with(refusal.Message)) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Refusal, ::testing::ValuesIn(Refusals),
                         [](const auto& info) { return std::string(info.param.Name); });

// Endless streams after a valid start end in a refusal once more has come
// than the header allows, instead of filling memory.
struct TEndless {
    const char* Name;
    TBytes Start;
    TBytes Repeat;
    const char* Message;
};

const TEndless EndlessStreams[] = {
    {"JpegEndlessData", JpegStart(8, 8), TBytes(1 << 16, 0),
     "JPEG: the file is longer than a picture of its size can need"},
    {"JpegEndlessFillBytes", {0xFF, 0xD8}, TBytes(1 << 16, 0xFF), "JPEG: the headers are too long"},
    {"JpegEndlessSegments",
     {0xFF, 0xD8},
     {0xFF, 0xE5, 0x00, 0x06, 0, 0, 0, 0},
     "JPEG: the headers are too long"},
    {"PnmEndlessBlanks", Text("P2 4 4 255\n"), TBytes(1 << 16, ' '),
     "PNM: too much white space in the picture data"},
    {"PnmEndlessComment", Text("P2 #"), TBytes(1 << 16, 'x'), "PNM: the header is too long"},
};

class Endless : public ::testing::TestWithParam<TEndless> {};

TEST_P(Endless, IsRefusedAfterABoundedRead) {
    const TEndless& stream = GetParam();
    TBytes repeat = stream.Repeat;
    if (repeat.size() < 4096) {
        // Whole segments, many at a time.
        while (repeat.size() < (1 << 16)) {
            repeat.insert(repeat.end(), stream.Repeat.begin(), stream.Repeat.end());
        }
    }
    TPipeFeeder feeder(stream.Start, repeat);
    Formats::TPictureInput pipe(feeder.ReadEnd(), "pipe");
    try {
        Formats::ReadPicture(pipe);
        ADD_FAILURE() << "an endless stream was read as a picture";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), stream.Message);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Endless, ::testing::ValuesIn(EndlessStreams),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
