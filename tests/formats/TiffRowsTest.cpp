// TIFF pages read a few rows at a time: every layout the whole reader takes
// hands out, through the row reader, the rows the whole reader gives, in
// chunks of one row, of seven and of the whole picture.

#include "FormatFixtures.h"
#include "FormatReaders.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PipeFeeder.h"
#include "RowReading.h"
#include "SysUtils.h"
#include "TiffBytes.h"
#include "TiffPages.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tiffio.h>
#include <vector>

namespace {

using namespace FormatTests;

// Filled by position in Layouts. The last two fields have defaults, so an entry may stop after
// Height and be a deflated, upright page.
struct TTiffLayout {
    const char* Name;
    std::uint16_t Photometric;
    std::uint16_t Bits;
    std::uint16_t Samples;
    // Whether each sample has a plane of its own. WritePage then writes the strips or tiles once
    // for each sample, with one sample a pixel in them.
    bool Planar;
    // Rows of a strip, or 0 for tiles of TileWidth x TileHeight.
    std::uint32_t RowsPerStrip;
    // Read only when RowsPerStrip is 0. TIFF requires both sides of a tile to be multiples of 16.
    std::uint32_t TileWidth;
    std::uint32_t TileHeight;
    std::uint32_t Width;
    std::uint32_t Height;
    std::uint16_t Compression = COMPRESSION_ADOBE_DEFLATE;
    std::uint16_t Orientation = ORIENTATION_TOPLEFT;
};

// TIFFClose also writes out what libtiff still holds, so a file is complete only once its owning
// pointer is gone.
struct TiffCloser {
    void operator()(TIFF* tiff) const noexcept { TIFFClose(tiff); }
};

// Writes one directory of layout to tiff, its samples drawn at random (a
// seed per layout, so that the same layout holds the same pixels).
void WritePage(TIFF* tiff, const TTiffLayout& layout) {
    // The hash goes through std::string to take the text of the name rather than its address.
    // std::hash is sure to repeat its values only within one run, which is enough: files that are
    // compared are written by the same test.
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(layout.Name)));
    const auto bytes = [&random](std::vector<std::uint8_t>& buffer) {
        for (std::uint8_t& b : buffer) {
            b = static_cast<std::uint8_t>(random());
        }
    };
    // The tags come before the pixels because libtiff works out the sizes of scanlines and tiles
    // from them.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.Width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.Height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.Bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.Samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.Photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 layout.Planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.Compression);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, layout.Orientation);
    // libtiff's default subsampling is 2 x 2. With 1 x 1 every pixel has its own chroma samples,
    // so a scanline is simply three bytes a pixel, like the other layouts of three 8-bit samples.
    if (layout.Photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
    }
    // libtiff reads 2^Bits entries from each of the three arrays it is given, 16 for a 4-bit page,
    // so the size must follow Bits. One array serves as red, green and blue alike, which makes the
    // palette's colours greys.
    std::vector<std::uint16_t> palette(std::size_t{1} << layout.Bits);
    if (layout.Photometric == PHOTOMETRIC_PALETTE) {
        for (std::uint16_t& entry : palette) {
            entry = static_cast<std::uint16_t>(random());
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, palette.data(), palette.data(), palette.data());
    }
    // Samples stored together count as one plane, whose scanlines or tiles hold all of them.
    const int planes = layout.Planar ? layout.Samples : 1;
    if (layout.RowsPerStrip != 0) {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.RowsPerStrip);
        // The size is in bytes, rounded up: 29 pixels of 12 bits are 348 bits and take 44 bytes.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
        // A plane is written from its first row to its last before the next begins, because
        // libtiff compresses a strip from rows given in order.
        for (int plane = 0; plane < planes; ++plane) {
            for (std::uint32_t y = 0; y < layout.Height; ++y) {
                bytes(row);
                ASSERT_GE(TIFFWriteScanline(tiff, row.data(), y, static_cast<std::uint16_t>(plane)),
                          0);
            }
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.TileWidth);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.TileHeight);
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tiff)));
        for (int plane = 0; plane < planes; ++plane) {
            // Tiles at the right and bottom edges are written at full size, with random bytes
            // beyond the picture too. For 37 x 41 pixels in 16 x 16 tiles, x and y each take 0, 16
            // and 32, which gives nine tiles; the last has only 5 columns and 9 rows inside the
            // picture. A row reader that let the padding through would differ from the whole
            // reader.
            for (std::uint32_t y = 0; y < layout.Height; y += layout.TileHeight) {
                for (std::uint32_t x = 0; x < layout.Width; x += layout.TileWidth) {
                    bytes(tile);
                    ASSERT_GE(TIFFWriteTile(tiff, tile.data(), x, y, 0,
                                            static_cast<std::uint16_t>(plane)),
                              0);
                }
            }
        }
    }
    // Ends this page and leaves tiff ready for the tags of another, which is how WriteTiff puts
    // several pages in one file.
    ASSERT_TRUE(TIFFWriteDirectory(tiff));
}

// Writes the pages to path in the order given. The file is closed on return, so a caller can open
// it for reading at once.
void WriteTiff(const std::string& path, const std::vector<TTiffLayout>& pages) {
    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path.c_str(), "w"));
    ASSERT_TRUE(tiff);
    for (const TTiffLayout& page : pages) {
        WritePage(tiff.get(), page);
    }
}

constexpr std::uint16_t Grey = PHOTOMETRIC_MINISBLACK;
constexpr std::uint16_t Rgb = PHOTOMETRIC_RGB;

// Other tests below pick layouts by index (0, 1, 15, 18 and 22), so a new one belongs at the end
// unless those indexes are changed as well. The odd sizes leave partial bytes and short last
// strips: 29 one-bit pixels fill three bytes and five bits, and 23 rows in strips of 5 make four
// full strips and one of 3.
const TTiffLayout Layouts[] = {
    {"OneRowAStrip", Grey, 8, 1, false, 1, 0, 0, 31, 17},
    {"ManyRowsAStripTheLastShort", Grey, 8, 1, false, 5, 0, 0, 31, 23},
    {"OneStrip", Rgb, 8, 3, false, 40, 0, 0, 19, 23},
    {"Grey1Bit", Grey, 1, 1, false, 4, 0, 0, 29, 13, COMPRESSION_PACKBITS},
    {"Grey2Bits", Grey, 2, 1, false, 4, 0, 0, 29, 13},
    {"Grey4Bits", Grey, 4, 1, false, 3, 0, 0, 29, 13},
    {"Grey12Bits", Grey, 12, 1, false, 3, 0, 0, 29, 13, COMPRESSION_NONE},
    {"Grey16Bits", Grey, 16, 1, false, 3, 0, 0, 29, 13},
    {"MinIsWhite", PHOTOMETRIC_MINISWHITE, 8, 1, false, 2, 0, 0, 29, 13, COMPRESSION_LZW},
    {"Palette4Bits", PHOTOMETRIC_PALETTE, 4, 1, false, 3, 0, 0, 29, 13},
    {"Palette8Bits", PHOTOMETRIC_PALETTE, 8, 1, false, 3, 0, 0, 29, 13},
    {"RgbWithAlpha", Rgb, 8, 4, false, 6, 0, 0, 29, 13},
    {"Rgb16Bits", Rgb, 16, 3, false, 6, 0, 0, 29, 13},
    {"Cmyk", PHOTOMETRIC_SEPARATED, 8, 4, false, 6, 0, 0, 29, 13},
    {"RgbPlanes", Rgb, 8, 3, true, 4, 0, 0, 29, 13},
    {"RgbPlanesOneRowAStrip", Rgb, 16, 3, true, 1, 0, 0, 29, 13},
    {"CmykPlanes", PHOTOMETRIC_SEPARATED, 8, 4, true, 5, 0, 0, 29, 13},
    {"YCbCrThroughLibtiffsConversion", PHOTOMETRIC_YCBCR, 8, 3, false, 4, 0, 0, 29, 13,
     COMPRESSION_NONE},
    {"TilesCrossingBothEdges", Rgb, 8, 3, false, 0, 16, 16, 37, 41},
    {"TilesWiderThanThePicture", Grey, 8, 1, false, 0, 64, 16, 20, 50},
    {"TilesOfPlanes", Rgb, 8, 3, true, 0, 16, 32, 50, 33},
    {"TilesGrey12Bits", Grey, 12, 1, false, 0, 32, 16, 40, 20},
    {"RotatedReadWhole", Rgb, 8, 3, false, 3, 0, 0, 29, 13, COMPRESSION_NONE, ORIENTATION_RIGHTTOP},
};

class TiffRows : public testing::TestWithParam<TTiffLayout> {};

TEST_P(TiffRows, HandOutTheRowsOfTheWholeReader) {
    TScratch scratch;
    const std::string path = scratch / "page.tif";
    WriteTiff(path, {GetParam()});
    // The whole reader's picture is the reference; the random samples themselves are not checked
    // here.
    const TBitmap whole = Formats::ReadPicture(path);
    // Each chunk size gets a fresh input and reader, so reading starts again at the first row.
    // Chunks of 7 rows run across the edges of strips: with strips of 5, the first chunk takes one
    // strip and two rows of the next.
    for (const int chunk : {1, 7, whole.Height()}) {
        Formats::TPictureInput input(path);
        const auto rows = Formats::OpenTiffRowReader(input, {});
        // A grey page costs a byte a pixel; a rotated one comes whole, in BGR.
        const bool grey = (GetParam().Photometric == PHOTOMETRIC_MINISBLACK ||
                           GetParam().Photometric == PHOTOMETRIC_MINISWHITE) &&
                          GetParam().Orientation == ORIENTATION_TOPLEFT;
        EXPECT_EQ(rows->Pixels(), grey ? Formats::TRowPixels::Grey : Formats::TRowPixels::Bgr);
        // FirstRowDifference describes a mismatch in words, so an empty string means equal rows
        // and a failure prints where they part.
        EXPECT_EQ(FirstRowDifference(*rows, whole, chunk), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffRows, testing::ValuesIn(Layouts),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TiffRowsFromAPipe, AreTheRowsOfTheFile) {
    TScratch scratch;
    const std::string path = scratch / "page.tif";
    // Five strips followed by the directory, which libtiff writes after the pixels. A pipe cannot
    // seek, so the strips arrive before the tags needed to decode them.
    WriteTiff(path, {Layouts[1]});
    const TBitmap whole = Formats::ReadPicture(path);
    TPipeFeeder feeder(ReadBytes(path));
    Formats::TPictureInput pipe(feeder.ReadEnd(), "pipe");
    const auto rows = Formats::OpenTiffRowReader(pipe, {});
    EXPECT_EQ(FirstRowDifference(*rows, whole, 7), "");
}

TEST(TiffRowsCutShort, FailAsTheWholeReaderDoes) {
    TScratch scratch;
    const std::string path = scratch / "page.tif";
    // Uncompressed strips, then the directory: the cut takes the last
    // strips' data and leaves the directory whole.
    std::vector<std::uint8_t> bytes = TiffBytes(
        {{256, {16}}, {257, {8}}, {258, {8}}, {262, {1}}, {273, {100}}, {278, {8}}, {279, {128}}},
        std::vector<std::uint8_t>(50, 7));
    // The seven entries end at byte 98 and the 50 bytes of data bring the file to 148, while its
    // one strip claims 128 bytes from byte 100. So 48 of them are there and 80 are missing.
    WriteBytes(path, bytes);
    Formats::TPictureInput input(path);
    const auto rows = Formats::OpenTiffRowReader(input, {});
    // Three bytes a pixel, more than a grey row takes.
    std::vector<std::uint8_t> row(16 * 3);
    try {
        // Opening stands outside the try: the directory is sound, and the error is expected only
        // when a row of the strip is asked for.
        rows->Read(row.data(), 0, 1);
        ADD_FAILURE() << "a strip past the end was read";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message(), "TIFF: the file is truncated");
    }
}

// A streamed page's size is bound by the limit for streams, one read whole
// (not stored upright) by the limit for whole pictures.
TEST(TiffRowsLimits, AreTheLimitsOfTheirWayOfReading) {
    TScratch scratch;
    const std::string path = scratch / "big.tif";
    // The file claims 400,000,000 pixels but holds one byte of them, so the size has to be judged
    // from the directory alone.
    WriteBytes(path, TiffOfSize(20000, 20000));
    {
        // With the default limits the page opens. No row is read, so the missing pixels do not
        // matter.
        Formats::TPictureInput input(path);
        const auto rows = Formats::OpenTiffRowReader(input, {});
        EXPECT_EQ(rows->Width(), 20000);
        EXPECT_EQ(rows->Height(), 20000);
    }
    struct TCase {
        Formats::TReadLimits Limits;
        const char* Message;
    };
    // The second case keeps the first limit at MaxPixels and lowers only the other to 100,000,000.
    // The message naming that number shows that a streamed page is held to the second limit.
    const TCase cases[] = {
        {Formats::TReadLimits::All(1000),
         "TIFF: the picture is too large (20000 x 20000 pixels; at most 1000)"},
        {{Formats::MaxPixels, 100'000'000},
         "TIFF: the picture is too large (20000 x 20000 pixels; at most 100000000)"},
    };
    for (const TCase& c : cases) {
        Formats::TPictureInput input(path);
        try {
            Formats::OpenTiffRowReader(input, c.Limits);
            ADD_FAILURE() << c.Message;
        } catch (const EInvalidGraphic& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
    }
    // The same size as above with tag 274, the orientation, added in its place in the ascending
    // order. The default limits that let 400,000,000 pixels be streamed now refuse them, as a page
    // read whole may have at most 268,435,456.
    std::vector<std::uint8_t> rotated = TiffBytes({{256, {20000}},
                                                   {257, {20000}},
                                                   {258, {8}},
                                                   {262, {1}},
                                                   {273, {0}},
                                                   {274, {ORIENTATION_RIGHTTOP}},
                                                   {278, {20000}},
                                                   {279, {1}}},
                                                  {0});
    WriteBytes(path, rotated);
    Formats::TPictureInput input(path);
    try {
        Formats::OpenTiffRowReader(input, {});
        ADD_FAILURE() << "a rotated page above the whole limit was read";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(),
                  "TIFF: the picture is too large (20000 x 20000 pixels; at most 268435456)");
    }
}

// One-bit pages, whose bits are their levels: 1 is white in min-is-black,
// black in min-is-white, the first pixel in the top bit.
TEST(TiffOneBitPages, AreBlackAndWhiteByTheirPhotometric) {
    struct TCase {
        std::uint16_t Photometric;
        std::uint8_t Levels[9];
    };
    // The bits 1011 0001 and then 1 give 255, 0, 255, 255, 0, 0, 0, 255 and 255 in min-is-black;
    // min-is-white turns each level over. The other seven bits of the second byte are padding.
    const TCase cases[] = {
        {PHOTOMETRIC_MINISBLACK, {255, 0, 255, 255, 0, 0, 0, 255, 255}},
        {PHOTOMETRIC_MINISWHITE, {0, 255, 0, 0, 255, 255, 255, 0, 0}},
    };
    TScratch scratch;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Photometric);
        // Nine pixels: a whole byte and the top bit of the next.
        WriteBytes(scratch / "bits.tif",
                   TiffBytes({{256, {9}},
                              {257, {1}},
                              {258, {1}},
                              {262, {c.Photometric}},
                              {273, {static_cast<std::uint16_t>(TiffDataOffset(7))}},
                              {278, {1}},
                              {279, {2}}},
                             {0b10110001, 0b10000000}));
        const TBitmap whole = Formats::ReadPicture(scratch / "bits.tif");
        ASSERT_EQ(whole.Width(), 9);
        for (int x = 0; x < 9; ++x) {
            // The picture has three bytes a pixel, and the first of them is enough to tell black
            // from white.
            EXPECT_EQ(whole.ScanLine(0)[3 * x], c.Levels[x]) << "pixel " << x;
        }
        Formats::TPictureInput input(scratch / "bits.tif");
        // The reader is a temporary that lives until the end of the whole expression, so it
        // outlasts the comparison.
        EXPECT_EQ(FirstRowDifference(*Formats::OpenTiffRowReader(input, {}), whole, 1), "");
    }
}

// A page may hold far more pixels than a picture held whole, but each side
// must fit the int a row reader gives it.
TEST(TiffRowsLimits, RefuseASideBeyondAnInt) {
    TScratch scratch;
    const std::string path = scratch / "wide.tif";
    {
        // The inner scope closes the file before it is read. No strip is written, so the refusal
        // has to come from the directory alone.
        const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path.c_str(), "w8"));
        ASSERT_TRUE(tiff);
        // 2^31 is one more than the largest int. The shift is done in uint32_t, since it would not
        // fit an int and libtiff takes the width from its variable arguments as 32 unsigned bits.
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, std::uint32_t{1} << 31);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        ASSERT_TRUE(TIFFWriteDirectory(tiff.get()));
    }
    Formats::TPictureInput input(path);
    try {
        Formats::OpenTiffRowReader(input, {});
        ADD_FAILURE() << "a side of 2^31 was taken";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(), "TIFF: the picture is too large (2147483648 x 1 pixels; a side "
                                   "may be at most 2147483647)");
    }
}

TEST(TiffPages, AreReadOneByOneWholeOrByRows) {
    TScratch scratch;
    // By index: grey strips, 16-bit planes, tiles and a rotated page, so that neighbouring pages
    // share neither size nor layout and settings left over from one page would show in the next.
    const std::vector<TTiffLayout> pages = {Layouts[0], Layouts[15], Layouts[18], Layouts[22]};
    WriteTiff(scratch / "pages.tif", pages);
    Formats::TPictureInput input(scratch / "pages.tif");
    // One object serves every page, and each page is read twice, whole and then by rows, so the
    // second reading must find its way back to the page's beginning.
    const Formats::TTiffPages file(input);
    ASSERT_EQ(file.Count(), pages.size());
    for (std::uint32_t page = 0; page < pages.size(); ++page) {
        const std::string single = scratch / (std::to_string(page) + ".tif");
        // The same layout written alone holds the same pixels, because WritePage takes its seed
        // from the layout's name. That makes the single file the reference for the page inside the
        // larger one.
        WriteTiff(single, {pages[page]});
        const TBitmap want = Formats::ReadPicture(single);
        EXPECT_EQ(FirstDifference(file.Read(page), want), "") << pages[page].Name;
        EXPECT_EQ(FirstRowDifference(*file.Rows(page, {}), want, 5), "") << pages[page].Name;
    }
}

} // namespace
