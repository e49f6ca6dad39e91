// Pictures through the pass that streams, as canny-edge sends the large
// ones: the map files must be byte for byte those of the pictures read and
// passed whole, in every format read and written, for every chunk of rows;
// and a picture cut short must leave a file to be replaced as it was.
#include "FileError.h"
#include "FormatWriters.h"
#include "MemoryStream.h"
#include "OutputFile.h"
#include "PictureFile.h"
#include "PictureFiles.h"
#include "SourceFile.h"
#include "ToolFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Soft gradients, hard-edged rings and a little noise: edges of every
// direction all down the picture, so that a row out of place shows.
TBitmap Textured(int width, int height) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(width, height);
    unsigned noise = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245 + 12345;
            const int ring =
                ((x - width / 2) * (x - width / 2) + (y % 300 - 150) * (y % 300 - 150)) / 900;
            const int value =
                (ring % 2 == 0 ? 60 : 170) + (x + y) % 40 + static_cast<int>(noise >> 28);
            row[3 * x] = static_cast<std::uint8_t>(value);
            row[3 * x + 1] = static_cast<std::uint8_t>(value + 20);
            row[3 * x + 2] = static_cast<std::uint8_t>(255 - value);
        }
    }
    return picture;
}

// One picture as a grey JPEG, read by rows through a decoder of its own.
std::string JpegOf(const TBitmap& picture) {
    TMemoryStream stream;
    Formats::WritePicture(stream, picture, Formats::TPictureFormat::Jpeg);
    return stream.Text();
}

std::string BmpOf(const TBitmap& picture) {
    TMemoryStream stream;
    picture.SaveToStream(&stream);
    return stream.Text();
}

// A binary PNM of picture: P6, or P5 of its green channel.
std::string PnmOf(const TBitmap& picture, bool grey) {
    std::string text = std::string(grey ? "P5\n" : "P6\n") + std::to_string(picture.Width()) + " " +
                       std::to_string(picture.Height()) + "\n255\n";
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x) {
            if (grey) {
                text += static_cast<char>(row[3 * x + 1]);
                continue;
            }
            for (const int c : {2, 1, 0})
                text += static_cast<char>(row[3 * x + c]);
        }
    }
    return text;
}

// The map file of the pictures in input, written in format, every picture
// streamed (in chunks of chunkRows rows) or every one passed whole.
std::string MapFile(TScratch& dir, const std::string& input, Formats::TPictureFormat format,
                    bool streamed, int chunkRows) {
    const std::string output = dir / ("map" + Formats::FormatExtension(format));
    const Api::TStreaming streaming{streamed ? 0 : ~std::uint64_t{0}, chunkRows};
    Api::WriteEdgeMapFile(TSourceFile(input), TOutputFile(output), format, {}, {3, 0}, {}, nullptr,
                          streaming);
    return ReadText(output);
}

TEST(StreamedMaps, AreTheMapsOfThePicturesPassedWhole) {
    TScratch dir;
    const TBitmap colour = Textured(157, 900);
    const TBitmap tall = Textured(90, 1300);
    const std::vector<std::pair<std::string, std::string>> inputs{
        {"colour.ppm", PnmOf(colour, false)},
        {"grey.pgm", PnmOf(colour, true)},
        {"colour.bmp", BmpOf(colour)},
        // A stream of pictures of other sizes: each map follows the last.
        {"frames.ppm", PnmOf(colour, false) + PnmOf(tall, true) + PnmOf(colour, true)},
        // The pages of a TIFF, streamed page by page.
        {"pages.tif", TiffPagesOf({colour, tall})},
        {"grey.jpg", JpegOf(tall)},
    };
    for (const auto& [name, bytes] : inputs) {
        WriteText(dir / name, bytes);
        for (const Formats::TPictureFormat format :
             {Formats::TPictureFormat::Png, Formats::TPictureFormat::Pgm,
              Formats::TPictureFormat::Pbm, Formats::TPictureFormat::Bmp,
              Formats::TPictureFormat::Tiff, Formats::TPictureFormat::Jpeg}) {
            const std::string whole = MapFile(dir, dir / name, format, false, 0);
            for (const int chunkRows : {5, 64, 0})
                // Compared as a whole: the files are binary.
                EXPECT_TRUE(MapFile(dir, dir / name, format, true, chunkRows) == whole)
                    << name << " to " << Formats::FormatExtension(format) << ", chunks of "
                    << chunkRows << " rows";
        }
    }
}

// Cut short inside its rows, a streamed picture's map is cut short too: the
// failure is the input's, and a file to be replaced keeps what it held.
TEST(StreamedMaps, APictureCutShortLeavesTheFileAsItWas) {
    TScratch dir;
    const std::string whole = PnmOf(Textured(300, 2000), false);
    WriteText(dir / "cut.ppm", whole.substr(0, whole.size() / 2));
    WriteText(dir / "map.png", "old map");
    try {
        Api::WriteEdgeMapFile(TSourceFile(dir / "cut.ppm"), TOutputFile(dir / "map.png"),
                              Formats::TPictureFormat::Png, {}, {2, 0}, {}, nullptr, {0, 64});
        FAIL() << "a picture cut short was passed";
    } catch (const EFileError& error) {
        EXPECT_EQ(error.FileName(), dir / "cut.ppm");
    }
    EXPECT_EQ(ReadText(dir / "map.png"), "old map");
}

// Rows of 64 pixels or fewer are passed whole, so such a picture is held to
// the limit of pictures held whole, before anything of its size is taken;
// one within it, and a wide one of as many pixels, are passed.
TEST(StreamedMaps, ANarrowPictureIsHeldToTheLimitOfPicturesHeldWhole) {
    TScratch dir;
    const Formats::TReadLimits limits{1000, Formats::TReadLimits{}.StreamedMaxPixels};
    const Api::TStreaming streaming{0, 0};
    const auto write = [&](const TBitmap& picture) {
        WriteText(dir / "in.pgm", PnmOf(picture, true));
        Api::WriteEdgeMapFile(TSourceFile(dir / "in.pgm"), TOutputFile(dir / "map.pgm"),
                              Formats::TPictureFormat::Pgm, {}, {2, 0}, limits, nullptr, streaming);
    };
    WriteText(dir / "map.pgm", "old map");
    try {
        write(Textured(8, 200));
        FAIL() << "a narrow picture past the limit was passed";
    } catch (const EFileError& error) {
        EXPECT_EQ(error.FileName(), dir / "in.pgm");
        EXPECT_NE(std::string(error.what()).find("too large to be passed whole (8 x 200 pixels"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(ReadText(dir / "map.pgm"), "old map");
    EXPECT_NO_THROW(write(Textured(8, 100)));
    EXPECT_NO_THROW(write(Textured(200, 8)));
}

} // namespace
