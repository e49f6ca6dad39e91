// TBitmap and TPicture: sizes, rows, copies that share until written, format
// conversion, and files in and out.

#include "BmpFixture.h"
#include "Graphics.h"
#include "MemoryStream.h"
#include "PictureRows.h"
#include "SysUtils.h"
#include "TempFolderTest.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A 3 x 2 pf24bit picture whose every pixel differs.
TBitmap Sample() {
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    for (int y = 0; y < 2; ++y) {
        // The top row holds 1 to 9 and the bottom one 11 to 19, so a swapped row or channel shows
        // in the bytes.
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int i = 0; i < 9; ++i) {
            row[i] = static_cast<std::uint8_t>(10 * y + i + 1);
        }
    }
    return bitmap;
}

// A picture of the given size whose bytes follow a pattern.
TBitmap Patterned(int width, int height) {
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    // Values wrap at 256. Rows next to each other differ by 31 in every byte, so a writer that
    // drops, repeats or swaps neighbouring rows is noticed.
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < 3 * width; ++i)
            bitmap.ScanLine(y)[i] = static_cast<std::uint8_t>(y * 31 + i * 7);
    return bitmap;
}

// A 2 x 1 pf1bit picture: white, then black.
TBitmap WhiteThenBlackOneBit() {
    BmpFixture::FileLayout layout;
    layout.Width = 2;
    layout.BitsPerPixel = 1;
    // Index 0 is black and 1 is white, so the packed row 1, 0 reads white, black. The height is
    // left to the layout's default.
    layout.Palette = {{0, 0, 0}, {255, 255, 255}};
    layout.Pixels = BmpFixture::PackRows({{1, 0}}, 1);
    return LoadBytes(BmpFixture::Build(layout));
}

class TempFolder : public TempFolderTest {};

TEST(Bitmap, NewIsEmpty24Bit) {
    const TBitmap bitmap;
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
}

TEST(Bitmap, SetSizeGivesBlackPaddedRows) {
    TBitmap bitmap;
    bitmap.SetSize(5, 3);
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_FALSE(bitmap.Empty());
    // Five pixels take 15 bytes, and rows are rounded up to a multiple of 4.
    EXPECT_EQ(bitmap.RowStride(), 16);
    EXPECT_EQ(RowsOf(bitmap), PixelRows(3, std::vector<std::uint32_t>(5, 0)));
}

TEST(Bitmap, SetSizeRefusesNegativeAndHugeSizes) {
    TBitmap bitmap;
    EXPECT_THROW(bitmap.SetSize(-1, 2), Exception);
    // 65536 x 65536 is 2^32 pixels, a product that wraps to 0 in 32 bits and would then pass for
    // an empty picture. Both refusals must leave the bitmap as it was.
    EXPECT_THROW(bitmap.SetSize(65536, 65536), EOutOfMemory);
    EXPECT_TRUE(bitmap.Empty());
}

TEST(Bitmap, ScanLineZeroIsTheTopRow) {
    // Stored bottom-up in the file: the first file row is the bottom one.
    BmpFixture::FileLayout layout;
    layout.Width = 1;
    layout.Height = 3;
    layout.Pixels = BmpFixture::PackRows({{0x000001}, {0x000002}, {0x000003}}, 24);
    const TBitmap bitmap = LoadBytes(BmpFixture::Build(layout));
    EXPECT_EQ(bitmap.ScanLine(0)[0], 3);
    EXPECT_EQ(bitmap.ScanLine(2)[0], 1);
    // The picture also stays bottom-up in memory: each row further down lies one stride lower in
    // address, so callers may walk the rows by pointer.
    for (const int y : {0, 1})
        EXPECT_EQ(bitmap.ScanLine(y + 1), bitmap.ScanLine(y) - bitmap.RowStride()) << y;
}

TEST(Bitmap, ScanLineOutOfRangeThrows) {
    TBitmap bitmap = Sample();
    EXPECT_THROW(bitmap.ScanLine(-1), Exception);
    EXPECT_THROW(bitmap.ScanLine(2), Exception);
    // The cast picks the const overload, which has to check the range on its own account as the
    // writable one does.
    EXPECT_THROW(static_cast<const TBitmap&>(bitmap).ScanLine(2), Exception);
}

TEST(Bitmap, AssignedCopyWritesOnlyItself) {
    const TBitmap source = Sample();
    const PixelRows before = RowsOf(source);
    TBitmap target;
    target.Assign(source);
    EXPECT_EQ(target.Width(), 3);
    EXPECT_EQ(target.Height(), 2);
    EXPECT_EQ(RowsOf(target), before);
    // Asking for a writable row is the moment a shared picture must part from its source. The
    // source's rows were noted beforehand, so a write that reaches through shows.
    target.ScanLine(1)[0] = 0xEE;
    EXPECT_EQ(RowsOf(source), before);
    EXPECT_EQ(target.ScanLine(1)[0], 0xEE);
}

TEST(Bitmap, SourceWrittenAfterAssignLeavesCopy) {
    TBitmap source = Sample();
    TBitmap target;
    target.Assign(source);
    const PixelRows before = RowsOf(target);
    source.ScanLine(0)[2] = 0;
    // Asking for the format the bitmap already has must neither undo the write just made nor touch
    // the copy.
    source.SetPixelFormat(pf24bit);
    EXPECT_EQ(RowsOf(target), before);
    EXPECT_EQ(source.ScanLine(0)[2], 0);
}

TEST(Bitmap, CopyConstructedAndSetSizeAreIndependent) {
    TBitmap source = Sample();
    TBitmap copy(source);
    // Resizing replaces the copy's pixels without a row being written first, so it has to let go
    // of shared pixels by itself.
    copy.SetSize(1, 1);
    EXPECT_EQ(source.Width(), 3);
    EXPECT_EQ(RowsOf(source), RowsOf(Sample()));
}

TEST(Bitmap, MovedFromIsEmpty) {
    TBitmap source = Sample();
    TBitmap target(std::move(source));
    EXPECT_EQ(target.Width(), 3);
    EXPECT_TRUE(source.Empty()); // NOLINT(bugprone-use-after-move): the state is defined
    // The emptied source must still be usable as a fresh bitmap, not merely destructible.
    source.SetSize(1, 1);
    EXPECT_EQ(source.Width(), 1);
}

TEST(Bitmap, ConvertsIndexedKeepingSize) {
    TBitmap bitmap;
    BmpFixture::FileLayout layout;
    layout.Width = 2;
    layout.Height = 1;
    layout.BitsPerPixel = 8;
    layout.Palette = {{1, 2, 3}, {4, 5, 6}};
    layout.Pixels = BmpFixture::PackRows({{1, 0}}, 8);
    bitmap.LoadFromBuffer(BmpFixture::Build(layout));
    EXPECT_EQ(bitmap.Palette().size(), 2u);
    // Entries are stored blue, green, red, so {4, 5, 6} becomes the pixel 0x060504. The row 1, 0
    // therefore converts to the second colour followed by the first.
    EXPECT_EQ(bitmap.Palette()[1], (TRGBQuad{4, 5, 6, 0}));
    bitmap.SetPixelFormat(pf24bit);
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Height(), 1);
    EXPECT_EQ(RowsOf(bitmap), (PixelRows{{0x060504, 0x030201}}));
}

TEST(Bitmap, PaletteAndMasksCanBeSetBeforeConverting) {
    TBitmap indexed;
    BmpFixture::FileLayout layout;
    layout.Width = 1;
    layout.BitsPerPixel = 8;
    layout.Palette = {{0, 0, 0}};
    layout.Pixels = BmpFixture::PackRows({{0}}, 8);
    indexed.LoadFromBuffer(BmpFixture::Build(layout));
    // The new palette replaces the loaded one while the pixel still holds index 0, so the
    // conversion must look the colour up afresh: blue 9, green 8, red 7 give 0x070809.
    indexed.SetPalette({{9, 8, 7, 0}});
    indexed.SetPixelFormat(pf24bit);
    EXPECT_EQ(RowsOf(indexed), (PixelRows{{0x070809}}));

    TBitmap direct;
    // Starts from the defaults again, so that neither the palette nor the 8-bit depth carries over
    // into the 16-bit file.
    layout = {};
    layout.BitsPerPixel = 16;
    layout.Pixels = BmpFixture::PackRows({{0x001F}}, 16);
    direct.LoadFromBuffer(BmpFixture::Build(layout));
    EXPECT_EQ(direct.Masks(), (TColorMasks{0x7C00, 0x03E0, 0x001F, 0}));
    // The pixel's low five bits, blue under the masks just checked, now count as red. All five are
    // set, so 31 of 31 scales to 255, and the channels with a mask of 0 come out as 0.
    direct.SetMasks({0x001F, 0, 0, 0});
    direct.SetPixelFormat(pf24bit);
    EXPECT_EQ(RowsOf(direct), (PixelRows{{0xFF0000}}));
}

TEST(Bitmap, OnlyConversionTo24BitsIsOffered) {
    TBitmap bitmap = Sample();
    // A refused conversion must leave both the format and the pixels alone, hence the two checks
    // after it.
    EXPECT_THROW(bitmap.SetPixelFormat(pf8bit), Exception);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_EQ(RowsOf(bitmap), RowsOf(Sample()));
}

TEST(Bitmap, SaveToBufferWritesPlainBottomUp24Bit) {
    const std::vector<std::uint8_t> file = Sample().SaveToBuffer();
    // 14 + 40 header bytes, then two rows of 9 pixel bytes padded to 12.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    // Numbers in the header are little-endian, and those checked here are below 256, so looking at
    // the lowest byte of each is enough.
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(file[10], 54);    // pixel offset
    EXPECT_EQ(file[14], 40);    // info header size
    EXPECT_EQ(file[18], 3);     // width
    EXPECT_EQ(file[22], 2);     // height, positive: bottom-up
    EXPECT_EQ(file[28], 24);    // bits per pixel
    EXPECT_EQ(file[30], 0);     // no compression
    EXPECT_EQ(file[54], 11);    // first stored row is the bottom one
    EXPECT_EQ(file[54 + 9], 0); // padding
    // The second stored row begins 12 bytes after the first and is the picture's top one, whose
    // first byte is 1.
    EXPECT_EQ(file[54 + 12], 1);
}

TEST(Bitmap, SavingAnEmptyBitmapThrows) {
    EXPECT_THROW(TBitmap().SaveToBuffer(), Exception);
}

// Small pictures of every padding, one of more rows than the writer sends at
// once, one whose rows are each longer than its block, and one larger than a
// block whose rows need no padding, which go out as they lie.
TEST(Bitmap, SaveToStreamWritesTheFileSaveToBufferGives) {
    struct TCase {
        int Width;
        int Height;
        bool InPieces;
    };
    for (const TCase c : {TCase{1, 1, false}, TCase{2, 3, false}, TCase{3, 2, false},
                          TCase{4, 5, false}, TCase{5, 7, false}, TCase{1001, 1500, true},
                          TCase{400001, 2, true}, TCase{1000, 300, false}}) {
        const TBitmap bitmap = Patterned(c.Width, c.Height);
        TMemoryStream sink;
        bitmap.SaveToStream(&sink);
        EXPECT_EQ(sink.Bytes, bitmap.SaveToBuffer()) << c.Width << " x " << c.Height;
        // Both go through the same writer: the reader checks what it wrote.
        EXPECT_EQ(RowsOf(LoadBytes(sink.Bytes)), RowsOf(bitmap)) << c.Width << " x " << c.Height;
        // The padding is worked out here apart from the bitmap's own RowStride: 1001 pixels take
        // 3003 bytes in a row of 3004, while 1000 take exactly 3000 and leave the inner loop
        // nothing to check.
        const std::size_t rowBytes = 3 * static_cast<std::size_t>(c.Width);
        const std::size_t stride = (rowBytes + 3) / 4 * 4;
        std::size_t nonZeroPadding = 0;
        for (std::size_t row = 0; row < static_cast<std::size_t>(c.Height); ++row)
            for (std::size_t k = rowBytes; k < stride; ++k)
                nonZeroPadding += sink.Bytes[54 + row * stride + k] != 0 ? 1 : 0;
        EXPECT_EQ(nonZeroPadding, 0u) << c.Width << " x " << c.Height;
        if (c.InPieces) {
            // A header and a single block of pixels would make two writes, so a third shows that
            // the picture was sent in parts.
            EXPECT_GT(sink.Writes, 2) << c.Width << " x " << c.Height;
        }
    }
}

// Rows padded by 3, 2 and 1 bytes, every row's padding set or one row's: the
// rows around that one go out straight from memory, the block that holds it
// through the writer's own buffer. Black rows end in bytes of 0 like clean
// padding, which the writer must tell apart on either byte order.
TEST_F(TempFolder, SaveToStreamWritesZeroPaddingWhateverTheFileHeld) {
    struct TCase {
        int Width;
        int Height;
        int DirtyRow; // -1: every row
        bool Black = false;
    };
    // The dirty rows of 7 x 20000 take each place among the rows the padding
    // is checked four at a time; those of 7 x 20003, the last rows, checked
    // one by one.
    for (const TCase c : {TCase{1, 4, -1}, TCase{2, 4, -1}, TCase{3, 4, -1}, TCase{5, 4, -1},
                          TCase{1001, 700, 500}, TCase{7, 20000, 0}, TCase{7, 20000, 1},
                          TCase{7, 20000, 2}, TCase{7, 20000, 3}, TCase{7, 20000, 19997},
                          TCase{7, 20000, 19998}, TCase{7, 20000, 19999}, TCase{7, 20003, 20000},
                          TCase{7, 20003, 20001}, TCase{7, 20003, 20002}, TCase{1, 4, -1, true},
                          TCase{2, 4, -1, true}, TCase{3, 4, -1, true}, TCase{7, 20000, 2, true}}) {
        TBitmap picture;
        if (c.Black)
            picture.SetSize(c.Width, c.Height);
        else
            picture = Patterned(c.Width, c.Height);
        // The expected file is taken before any padding is spoilt. The loaded picture has the same
        // pixels, so saving it must give these bytes again.
        const std::vector<std::uint8_t> clean = picture.SaveToBuffer();
        std::vector<std::uint8_t> file = clean;
        const std::size_t rowBytes = 3 * static_cast<std::size_t>(c.Width);
        const std::size_t stride = (rowBytes + 3) / 4 * 4;
        for (std::size_t row = 0; row < static_cast<std::size_t>(c.Height); ++row) {
            // Rows are counted as stored in the file, so row 0 is the bottom row of the picture.
            if (c.DirtyRow >= 0 && row != static_cast<std::size_t>(c.DirtyRow))
                continue;
            // Only bytes past the pixels are changed: for width 7 these are bytes 21 to 23 of each
            // 24-byte row.
            for (std::size_t k = rowBytes; k < stride; ++k)
                file[54 + stride * row + k] = 0xAB;
        }
        ASSERT_TRUE(BmpFixture::WriteFile(PathOf("padded.bmp"), file));
        TBitmap loaded;
        loaded.LoadFromFile(PathOf("padded.bmp"));
        TMemoryStream sink;
        loaded.SaveToStream(&sink);
        EXPECT_EQ(sink.Bytes, clean) << c.Width << " x " << c.Height << ", row " << c.DirtyRow;
    }
}

TEST(Bitmap, SaveToStreamConvertsOtherFormatsAndPassesFailuresOn) {
    const TBitmap indexed = WhiteThenBlackOneBit();
    TMemoryStream sink;
    indexed.SaveToStream(&sink);
    EXPECT_EQ(sink.Bytes, indexed.SaveToBuffer());

    class TFailingSink : public TStream {
    public:
        // Fails on the first call, so the error arises inside the save and must reach the caller
        // with its type unchanged.
        void WriteBuffer(const void*, std::size_t) override {
            throw EWriteError("Stream write error");
        }
    } failing;
    EXPECT_THROW(Sample().SaveToStream(&failing), EWriteError);
    EXPECT_THROW(TBitmap().SaveToStream(&sink), Exception);
}

TEST_F(TempFolder, SaveThenLoadGivesTheSamePicture) {
    // These widths leave 1, 2, 3, 0 and 1 bytes of padding, which covers every remainder. Each
    // round saves over the file of the one before.
    for (const int width : {1, 2, 3, 4, 5}) {
        const TBitmap bitmap = Patterned(width, 3);
        const std::string path = PathOf("round.bmp");
        bitmap.SaveToFile(path);
        TBitmap loaded;
        loaded.LoadFromFile(path);
        EXPECT_EQ(loaded.PixelFormat(), pf24bit);
        EXPECT_EQ(RowsOf(loaded), RowsOf(bitmap)) << "width " << width;
    }
}

TEST_F(TempFolder, SaveConvertsOtherFormats) {
    const TBitmap indexed = WhiteThenBlackOneBit();
    indexed.SaveToFile(PathOf("one.bmp"));
    // Saving writes 24 bits but must convert a copy: the bitmap itself keeps its one-bit format.
    EXPECT_EQ(indexed.PixelFormat(), pf1bit);
    TBitmap loaded;
    loaded.LoadFromFile(PathOf("one.bmp"));
    EXPECT_EQ(RowsOf(loaded), (PixelRows{{0xFFFFFF, 0x000000}}));
}

TEST_F(TempFolder, MissingFileCannotBeOpened) {
    const std::string path = PathOf("missing.bmp");
    // The bitmap starts with a picture so that a failed load which clears or half fills it would
    // show at the end.
    TBitmap bitmap = Sample();
    try {
        bitmap.LoadFromFile(path);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + path);
    }
    EXPECT_EQ(RowsOf(bitmap), RowsOf(Sample()));
}

TEST_F(TempFolder, FolderCannotBeOpenedAsFile) {
    TBitmap bitmap;
    try {
        // On Linux a folder can be opened for reading and fails only when read, so a loader that
        // just tried to open it would report a read error instead.
        bitmap.LoadFromFile(Folder.string());
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + Folder.string());
    }
}

// An empty file is a file that ends before its headers, not an empty picture.
TEST_F(TempFolder, ZeroByteFileIsAReadError) {
    const std::string path = PathOf("empty.bmp");
    std::ofstream(path).close();
    TBitmap bitmap = Sample();
    try {
        bitmap.LoadFromFile(path);
        FAIL() << "no exception";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    EXPECT_EQ(RowsOf(bitmap), RowsOf(Sample()));
}

TEST_F(TempFolder, FileWithNoPictureIsInvalid) {
    const std::string path = PathOf("text.bmp");
    // These 20 bytes do not start with the BM signature, and the error has to be the one for a bad
    // picture, not for a short read.
    std::ofstream(path) << "not a picture at all";
    TBitmap bitmap;
    EXPECT_THROW(
        {
            try {
                bitmap.LoadFromFile(path);
            } catch (const EInvalidGraphic& e) {
                EXPECT_EQ(e.Message(), "Bitmap image is not valid");
                // Thrown again so that EXPECT_THROW around it still sees the exception once its
                // message has been checked.
                throw;
            }
        },
        EInvalidGraphic);
}

TEST_F(TempFolder, SavingIntoMissingFolderCannotCreate) {
    const std::string path = PathOf("no/such/folder.bmp");
    try {
        Sample().SaveToFile(path);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        // Saving shares its exception class with a failed load, so only the wording tells the two
        // apart.
        EXPECT_EQ(e.Message(), "Cannot create file " + path);
    }
}

// A device node of our own that refuses every write, as a full disk does.
TEST_F(TempFolder, WriteFailureIsAWriteError) {
    const std::string path = PathOf("full");
    // Making a device node takes privileges that an ordinary user lacks, in which case the test is
    // skipped rather than failed.
    if (::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 7)) != 0) {
        GTEST_SKIP() << "no device node can be made here";
    }
    // A node can exist and still not open, as on a file system mounted with nodev. Trying it first
    // ensures that the failure below comes from writing, not from opening.
    if (const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC); fd >= 0) {
        ::close(fd);
    } else {
        GTEST_SKIP() << "device nodes cannot be opened here";
    }
    try {
        Sample().SaveToFile(path);
        FAIL() << "no exception";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
}

TEST(Picture, NewHoldsAnEmptyBitmap) {
    const TPicture picture;
    EXPECT_TRUE(picture.Bitmap().Empty());
}

TEST(Picture, AssignTakesOwnCopyAndReportsChange) {
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&] { ++changes; };
    {
        TBitmap temporary = Sample();
        picture.Assign(temporary);
        // Written after the assignment and destroyed at the end of the block: the picture must
        // depend on neither the pixels nor the lifetime of its source.
        temporary.ScanLine(0)[0] = 0xFF;
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(RowsOf(picture.Bitmap()), RowsOf(Sample()));

    TPicture other;
    other.Assign(picture);
    // Writes through the second picture's bitmap. The first must keep its pixels, and its count of
    // changes stays at 1, since neither being copied from nor this write may run its handler.
    other.Bitmap().ScanLine(0)[0] = 0;
    EXPECT_EQ(RowsOf(picture.Bitmap()), RowsOf(Sample()));
    EXPECT_EQ(changes, 1);
}

} // namespace
