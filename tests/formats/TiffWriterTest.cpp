// Edge maps written to TIFF by rows: BigTIFF when asked for, and pages of
// one file.

#include "FormatFixtures.h"
#include "FormatWriters.h"
#include "MapRows.h"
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

// Writes random edge maps to a memory stream as TIFF and checks that they read back pixel for
// pixel. One test goes through libtiff itself and then ReadPicture, the other reads several pages
// back through TTiffPages. Both put the stream's bytes in a scratch file first, because the
// readers are given a path. TiffCloser lets a unique_ptr close the libtiff handle at the end of
// its block, also when an ASSERT returns early.
struct TiffCloser {
    void operator()(TIFF* tiff) const noexcept { TIFFClose(tiff); }
};

TEST(TiffRowWriterBig, WritesABigTiffThatLibtiffReadsBack) {
    TScratch scratch;
    // 45 pixels at one bit each are 5 whole bytes and 5 bits, so the last byte of a row is only
    // partly used.
    const TMap map = RandomMap(45, 33, 3);
    TMemoryStream stream;
    WriteInChunks(
        *Formats::OpenTiffRowWriter(stream, map.Width, map.Height, Formats::TTiffSize::Big), map,
        10);
    const std::string path = scratch / "big.tif";
    WriteBytes(path, stream.Bytes);
    ASSERT_GE(stream.Bytes.size(), 4u);
    // Byte 2 is the low half of the version number in a little-endian header: 43 for BigTIFF, 42
    // for classic TIFF. A big-endian header would have 0 here.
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
                // One bit a pixel, the leftmost in the highest bit: x = 10 is bit 5 of byte 1. A
                // set bit must mean white, 255 in the map.
                const bool white = (row[x / 8] >> (7 - x % 8)) & 1;
                ASSERT_EQ(white, map.Pixels[y * width + x] == 255) << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(FirstDifference(Formats::ReadPicture(path), AsPicture(map)), "");
}

TEST(TiffMapPages, HoldEachMapAsAPageInOrder) {
    TScratch scratch;
    // The sizes all differ, so pages out of order cannot match. Width 64 fills whole bytes, while
    // 30 and 7 do not.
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
    // An ASSERT, so that the loop below does not ask for pages the file lacks.
    ASSERT_EQ(file.Count(), maps.size());
    for (std::uint32_t page = 0; page < maps.size(); ++page) {
        EXPECT_EQ(FirstDifference(file.Read(page), AsPicture(maps[page])), "") << "page " << page;
    }
}

} // namespace
