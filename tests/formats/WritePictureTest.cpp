// Edge maps written in every format: read back by Pillow, another program,
// they give the same black and white pixels (JPEG: close to them), and read
// back by ReadPicture exactly those. Output names pick the format.

#include "DetectEdges.h"
#include "FormatFixtures.h"
#include "PictureFile.h"
#include "SysUtils.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

using namespace FormatTests;
using Formats::TPictureFormat;

// A stream into a file, as the tool's output files are.
class TFileStream final : public TStream {
public:
    explicit TFileStream(const std::string& path) : Out(path, std::ios::binary) {}
    void WriteBuffer(const void* Buffer, std::size_t Count) override {
        Out.write(static_cast<const char*>(Buffer), static_cast<std::streamsize>(Count));
    }

private:
    std::ofstream Out;
};

// A stream that fails on its first write.
class TFailingStream final : public TStream {
public:
    void WriteBuffer(const void*, std::size_t) override { throw EWriteError("Disk full"); }
};

// An edge map with edges in every direction, 9 bits past a byte in width so
// one-bit rows end in a partial byte.
TBitmap EdgeMap() {
    return DetectEdges(LoadBmp(FixturePath("png-rgb.expected.bmp")));
}

void WriteFile(const std::string& path, const TBitmap& edges, TPictureFormat format) {
    TFileStream stream(path);
    Formats::WritePicture(stream, edges, format);
}

int RunChecker(const std::string& file, const std::string& expected, int maxDiff, double meanDiff,
               const std::string& mode) {
    std::string command("/usr/bin/python3 ");
    command.append(FORMATS_CHECK_SCRIPT)
        .append(" '")
        .append(file)
        .append("' '")
        .append(expected)
        .append("' ")
        .append(std::to_string(maxDiff))
        .append(" ")
        .append(std::to_string(meanDiff))
        .append(" ")
        .append(mode);
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TWritten {
    const char* Name;
    TPictureFormat Format;
    const char* Extension;
    // How Pillow must see the file, and how far its pixels may be from the map.
    const char* PillowMode;
    int MaxDiff;
    double MeanDiff;
};

const TWritten Written[] = {
    {"Bmp", TPictureFormat::Bmp, ".bmp", "RGB", 0, 0},
    {"Png", TPictureFormat::Png, ".png", "1", 0, 0},
    {"Tiff", TPictureFormat::Tiff, ".tif", "1", 0, 0},
    {"Pbm", TPictureFormat::Pbm, ".pbm", "1", 0, 0},
    {"Pgm", TPictureFormat::Pgm, ".pgm", "L", 0, 0},
    {"Ppm", TPictureFormat::Ppm, ".ppm", "RGB", 0, 0},
    {"WebP", TPictureFormat::WebP, ".webp", "RGB", 0, 0},
    // Quality 95 keeps a black-and-white map close; it is never exact.
    {"Jpeg", TPictureFormat::Jpeg, ".jpg", "L", 160, 6.0},
};

class WriteFormat : public ::testing::TestWithParam<TWritten> {};

TEST_P(WriteFormat, AnotherProgramReadsTheSamePixels) {
    REQUIRE_FIXTURES();
    const TWritten& written = GetParam();
    TScratch scratch;
    const TBitmap edges = EdgeMap();
    edges.SaveToFile(scratch / "expected.bmp");
    const std::string file = scratch / (std::string("edges") + written.Extension);
    WriteFile(file, edges, written.Format);
    EXPECT_EQ(RunChecker(file, scratch / "expected.bmp", written.MaxDiff, written.MeanDiff,
                         written.PillowMode),
              0);
}

// Read back by ReadPicture: the same map, or for JPEG one as close as Pillow
// must find it.
TEST_P(WriteFormat, ReadsBackAsTheEdgeMap) {
    REQUIRE_FIXTURES();
    const TWritten& written = GetParam();
    TScratch scratch;
    const TBitmap edges = EdgeMap();
    const std::string file = scratch / "edges";
    WriteFile(file, edges, written.Format);
    const TBitmap back = Formats::ReadPicture(file);
    ASSERT_EQ(back.Width(), edges.Width());
    ASSERT_EQ(back.Height(), edges.Height());
    int worst = 0;
    double total = 0;
    for (int y = 0; y < edges.Height(); ++y) {
        for (int i = 0; i < 3 * edges.Width(); ++i) {
            const int diff = std::abs(back.ScanLine(y)[i] - edges.ScanLine(y)[i]);
            worst = std::max(worst, diff);
            total += diff;
        }
    }
    EXPECT_LE(worst, written.MaxDiff);
    EXPECT_LE(total / (3.0 * edges.Width() * edges.Height()), written.MeanDiff);
}

TEST_P(WriteFormat, PassesOnTheStreamsFailure) {
    REQUIRE_FIXTURES();
    TFailingStream stream;
    try {
        Formats::WritePicture(stream, EdgeMap(), GetParam().Format);
        ADD_FAILURE() << "a failed write went unnoticed";
    } catch (const EWriteError& error) {
        EXPECT_EQ(error.Message(), "Disk full");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteFormat, ::testing::ValuesIn(Written),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(WritePicture, RefusesAnEmptyPicture) {
    TFailingStream stream;
    EXPECT_THROW(Formats::WritePicture(stream, TBitmap(), TPictureFormat::Png), Exception);
}

TEST(WritePicture, WebPRefusesSidesBeyondItsLimit) {
    TBitmap wide;
    wide.SetSize(16384, 1);
    TFailingStream stream;
    try {
        Formats::WritePicture(stream, wide, TPictureFormat::WebP);
        ADD_FAILURE() << "a picture WebP cannot hold was written";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(),
                  "WebP: the picture is too large for WebP (at most 16383 pixels a side)");
    }
}

struct TNamed {
    const char* Name;
    std::optional<TPictureFormat> Format;
};

TEST(FormatFromFileName, TakesTheExtensionInAnyCase) {
    const TNamed cases[] = {
        {"edges.png", TPictureFormat::Png},
        {"EDGES.PNG", TPictureFormat::Png},
        {"a.b/edges", TPictureFormat::Bmp},
        {"edges", TPictureFormat::Bmp},
        {"x.JPG", TPictureFormat::Jpeg},
        {"x.jpeg", TPictureFormat::Jpeg},
        {"x.tif", TPictureFormat::Tiff},
        {"x.TIFF", TPictureFormat::Tiff},
        {"x.webp", TPictureFormat::WebP},
        {"x.pbm", TPictureFormat::Pbm},
        {"x.pnm", TPictureFormat::Pbm},
        {"x.pgm", TPictureFormat::Pgm},
        {"x.ppm", TPictureFormat::Ppm},
        {"x.bmp", TPictureFormat::Bmp},
        {"x.gif", std::nullopt},
        {"x.png.txt", std::nullopt},
        {"x.", std::nullopt},
    };
    for (const auto& named : cases) {
        EXPECT_EQ(Formats::FormatFromFileName(named.Name), named.Format) << named.Name;
    }
}

TEST(FormatExtension, NamesAFormatThatReadsBackAsItself) {
    for (const auto format :
         {TPictureFormat::Bmp, TPictureFormat::Png, TPictureFormat::Jpeg, TPictureFormat::Tiff,
          TPictureFormat::WebP, TPictureFormat::Pbm, TPictureFormat::Pgm, TPictureFormat::Ppm}) {
        EXPECT_EQ(
            Formats::FormatFromFileName(std::string("x").append(Formats::FormatExtension(format))),
            format);
    }
}

} // namespace
