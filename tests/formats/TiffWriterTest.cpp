// Edge maps written to TIFF by rows: the bytes of the whole writer, BigTIFF
// when asked for, and pages of one file.

#include "FormatFixtures.h"
#include "FormatWriters.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "SysUtils.h"
#include "TiffPages.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tiffio.h>
#include <vector>

namespace {

using namespace FormatTests;

// A map of 0 and 255 at random, one byte a pixel, rows width apart.
struct TMap {
    int Width;
    int Height;
    std::vector<std::uint8_t> Pixels;
};

TMap RandomMap(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    TMap map{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height))};
    for (std::uint8_t& pixel : map.Pixels) {
        pixel = random() % 5 == 0 ? 255 : 0;
    }
    return map;
}

TBitmap AsPicture(const TMap& map) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(map.Width, map.Height);
    for (int y = 0; y < map.Height; ++y) {
        for (int x = 0; x < map.Width; ++x) {
            std::uint8_t* pixel = picture.ScanLine(y) + 3 * x;
            pixel[0] = pixel[1] = pixel[2] =
                map.Pixels[std::size_t(y) * std::size_t(map.Width) + std::size_t(x)];
        }
    }
    return picture;
}

void WriteInChunks(Formats::TRowWriter& writer, const TMap& map, int chunk) {
    for (int top = 0; top < map.Height; top += chunk) {
        writer.Write(map.Pixels.data() + std::size_t(top) * std::size_t(map.Width), map.Width,
                     std::min(chunk, map.Height - top));
    }
    writer.Finish();
}

struct TSize {
    int Width;
    int Height;
};

class TiffRowWriter : public testing::TestWithParam<TSize> {};

TEST_P(TiffRowWriter, WritesTheBytesOfTheWholeWriterInAnyChunks) {
    const TMap map = RandomMap(GetParam().Width, GetParam().Height, 7);
    TMemoryStream whole;
    Formats::WriteTiff(whole, AsPicture(map));
    for (const int chunk : {1, 7, map.Height}) {
        TMemoryStream rows;
        WriteInChunks(*Formats::OpenTiffRowWriter(rows, map.Width, map.Height), map, chunk);
        EXPECT_EQ(rows.Bytes, whole.Bytes) << "chunks of " << chunk;
    }
}

// One pixel, a row shorter than a byte, rows across many strips.
INSTANTIATE_TEST_SUITE_P(Sizes, TiffRowWriter,
                         testing::Values(TSize{1, 1}, TSize{5, 3}, TSize{97, 61},
                                         TSize{2000, 300}));

struct TiffCloser {
    void operator()(TIFF* tiff) const noexcept { TIFFClose(tiff); }
};

TEST(TiffRowWriterBig, WritesABigTiffThatLibtiffReadsBack) {
    TScratch scratch;
    const TMap map = RandomMap(45, 33, 3);
    TMemoryStream stream;
    WriteInChunks(
        *Formats::OpenTiffRowWriter(stream, map.Width, map.Height, Formats::TTiffSize::Big), map,
        10);
    const std::string path = scratch / "big.tif";
    WriteBytes(path, stream.Bytes);
    ASSERT_GE(stream.Bytes.size(), 4u);
    EXPECT_EQ(stream.Bytes[2], 43) << "not a BigTIFF header";
    {
        const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path.c_str(), "r"));
        ASSERT_TRUE(tiff);
        EXPECT_TRUE(TIFFIsBigTIFF(tiff.get()));
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
        EXPECT_EQ(width, 45u);
        EXPECT_EQ(height, 33u);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff.get())));
        for (std::uint32_t y = 0; y < height; ++y) {
            ASSERT_GE(TIFFReadScanline(tiff.get(), row.data(), y, 0), 0);
            for (std::uint32_t x = 0; x < width; ++x) {
                const bool white = (row[x / 8] >> (7 - x % 8)) & 1;
                ASSERT_EQ(white, map.Pixels[y * width + x] == 255) << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(FirstDifference(Formats::ReadPicture(path), AsPicture(map)), "");
}

TEST(TiffMapPages, HoldEachMapAsAPageInOrder) {
    TScratch scratch;
    const std::vector<TMap> maps = {RandomMap(30, 20, 1), RandomMap(7, 41, 2), RandomMap(64, 9, 3)};
    TMemoryStream stream;
    Formats::TTiffMapPages pages(stream);
    for (const TMap& map : maps) {
        pages.BeginPage(map.Width, map.Height);
        pages.Write(map.Pixels.data(), map.Width, map.Height);
    }
    pages.Finish();
    WriteBytes(scratch / "pages.tif", stream.Bytes);
    Formats::TPictureInput input(scratch / "pages.tif");
    const Formats::TTiffPages file(input);
    ASSERT_EQ(file.Count(), maps.size());
    for (std::uint32_t page = 0; page < maps.size(); ++page) {
        EXPECT_EQ(FirstDifference(file.Read(page), AsPicture(maps[page])), "") << "page " << page;
    }
}

TEST(TiffRowWriterCutShort, RefusesToFinish) {
    const TMap map = RandomMap(10, 10, 4);
    TMemoryStream stream;
    const auto writer = Formats::OpenTiffRowWriter(stream, map.Width, map.Height);
    writer->Write(map.Pixels.data(), map.Width, 9);
    EXPECT_THROW(writer->Write(map.Pixels.data(), map.Width, 2), EInvalidGraphic);
    EXPECT_THROW(writer->Finish(), EInvalidGraphic);
    EXPECT_TRUE(stream.Bytes.empty());
}

} // namespace
