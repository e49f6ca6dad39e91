// Malformed files give the platform's exception and message, and leave the
// bitmap's previous picture alone.

#include "BmpFixture.h"
#include "Graphics.h"
#include "PictureRows.h"
#include "SysUtils.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using BmpFixture::FileLayout;

// Feeds broken bitmap files to a bitmap that already holds a picture, and checks which exception
// comes out and that the picture survives. Bad takes a valid layout, lets a case spoil it and
// builds the bytes; Cut shortens finished bytes, and Bytes makes a file out of text. ErrorCases
// labels each result Read, where the file ends before data it should hold, or Invalid, where it
// describes no acceptable picture. The test maps the exception it catches back to that label and
// then inspects the old picture.
enum class Failure { Read, Invalid };

struct ErrorCase {
    std::string Name;
    // Finished bytes rather than a layout, so that a case can end the file at any point, even
    // inside a header.
    std::vector<std::uint8_t> File;
    Failure Expected;
};

// Keeps failure output to the case's name; printing the object itself would say nothing useful
// about the file.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.Name;
}

// A valid 2 x 2 picture of the given depth, changed by the case.
std::vector<std::uint8_t> Bad(int bits, const std::function<void(FileLayout&)>& change) {
    FileLayout layout;
    layout.Width = 2;
    layout.Height = 2;
    layout.BitsPerPixel = static_cast<std::uint16_t>(bits);
    if (bits <= 8) {
        // One entry for every index, 256 at 8 bits, so the palette is no fault in itself. The
        // colours are all alike because no case here gets as far as comparing them.
        layout.Palette.assign(std::size_t{1} << bits, {1, 2, 3});
    }
    layout.Pixels = BmpFixture::PackRows({{0, 0}, {0, 0}}, bits);
    // Runs after the pixels are packed, so a case can make headers and data disagree: raising
    // Width still leaves the bytes of a 2 x 2 picture.
    change(layout);
    return BmpFixture::Build(layout);
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> file, std::size_t length) {
    // The length must not exceed the file's size, since resize would then append zeros instead of
    // cutting.
    file.resize(length);
    return file;
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    // Copies the characters without a terminator, so "B" gives a file of exactly one byte.
    return {text.begin(), text.end()};
}

// Changes nothing, which gives Cut a valid file to shorten, so the cut is its sole fault.
const auto Keep = [](FileLayout&) {};

std::vector<ErrorCase> ErrorCases() {
    // Two rows of 6 pixel bytes padded to 8 make 54 + 16 = 70 bytes. PixelsCut removes 4 of them,
    // two of padding and two of a pixel; losing the padding alone would be accepted.
    const std::vector<std::uint8_t> rgb24 = Bad(24, Keep);
    // The full palette takes 256 * 4 = 1024 bytes, of which PaletteCut leaves 100 entries.
    const std::vector<std::uint8_t> pal8 = Bad(8, Keep);
    // The masks follow the 40-byte header, four bytes each, so MasksCut ends halfway through the
    // second. In MaskNotContiguous the three masks share no bit, which leaves the gap inside
    // 0xF00F as the fault.
    const auto bitFields16 = [](std::vector<std::uint32_t> masks) {
        return Bad(16, [&](FileLayout& s) {
            s.Compression = BmpFixture::BiBitFields;
            s.Masks = masks;
        });
    };
    // The codes replace the packed pixels. A pair is a count and a value; after a 0, the value 1
    // ends the picture, 2 starts a move that needs two more bytes, and 3 or more starts that many
    // literal bytes, padded to an even number. So {0, 3, 1, 2, 3} lacks its padding byte.
    const auto rle8 = [](std::vector<std::uint8_t> codes) {
        return Bad(8, [&](FileLayout& s) {
            s.Compression = BmpFixture::BiRle8;
            s.Pixels = codes;
        });
    };
    // The signature is judged before the length: "PK" and the 12 bytes of TextFile are too short
    // for a file header but still Invalid, while the lone "B" is Read, since it could be the start
    // of a bitmap. HeightMinimal holds the one int whose negation does not fit in an int, so
    // making it positive in the usual way would overflow.
    return {
        // The file ends before what its headers promise.
        {"Empty", {}, Failure::Read},
        {"OnlyTheLetterB", Bytes("B"), Failure::Read},
        {"FileHeaderOnly", Cut(rgb24, 14), Failure::Read},
        {"InfoSizeCut", Cut(rgb24, 16), Failure::Read},
        {"InfoHeaderCut", Cut(rgb24, 14 + 30), Failure::Read},
        {"CoreHeaderCut", Cut(Bad(24, [](FileLayout& s) { s.InfoSize = 12; }), 14 + 10),
         Failure::Read},
        {"MasksCut", Cut(bitFields16({0xF800, 0x07E0, 0x001F}), 14 + 40 + 6), Failure::Read},
        {"PaletteCut", Cut(pal8, 14 + 40 + 4 * 100), Failure::Read},
        {"PixelsCut", Cut(rgb24, rgb24.size() - 4), Failure::Read},
        {"NoPixels", Cut(rgb24, 14 + 40), Failure::Read},
        {"PixelOffsetPastEnd", Bad(24, [](FileLayout& s) { s.PixelOffset = 100000; }),
         Failure::Read},
        {"HugeColourCountOfRgb24PastEnd",
         Bad(24, [](FileLayout& s) { s.ColorsUsed = 0xFFFFFFFF, s.PixelOffset = 0; }),
         Failure::Read},
        // A size under the ceiling whose pixels the file does not hold is
        // refused before the picture is allocated.
        {"LargeSizeTruncated",
         Bad(24,
             [](FileLayout& s) {
                 // 10^8 pixels need 300,000,000 bytes, and the file holds 16.
                 s.Width = 10000;
                 s.Height = 10000;
             }),
         Failure::Read},
        // A 52-byte header holds no alpha mask, so nothing past it is read.
        {"Header52AlphaBitFieldsEndsAfterHeader",
         Bad(32,
             [](FileLayout& s) {
                 s.InfoSize = 52;
                 s.Compression = BmpFixture::BiAlphaBitFields;
                 // Three masks of four bytes fill the header exactly: 40 + 12 = 52.
                 s.Masks = {0xFF0000, 0xFF00, 0xFF};
                 s.Pixels.clear();
             }),
         Failure::Read},
        {"Rle8EndsWithoutEndCode", rle8({2, 0, 0, 0}), Failure::Read},
        {"Rle8DeltaCut", rle8({0, 2, 1}), Failure::Read},
        {"Rle8AbsoluteRunCut", rle8({0, 3, 1, 2}), Failure::Read},
        {"Rle8AbsoluteRunPaddingMissing", rle8({0, 3, 1, 2, 3}), Failure::Read},

        // The headers describe no picture.
        {"TextFile", Bytes("hello, world"), Failure::Invalid},
        {"OtherSignature", Bad(24, [](FileLayout& s) { s.Signature = "BA"; }), Failure::Invalid},
        {"ShortNonBitmap", Bytes("PK"), Failure::Invalid},
        {"InfoSize0", Bad(24, [](FileLayout& s) { s.InfoSize = 0; }), Failure::Invalid},
        {"InfoSize41", Bad(24, [](FileLayout& s) { s.InfoSize = 41; }), Failure::Invalid},
        {"InfoSize66", Bad(24, [](FileLayout& s) { s.InfoSize = 66; }), Failure::Invalid},
        {"Planes0", Bad(24, [](FileLayout& s) { s.Planes = 0; }), Failure::Invalid},
        {"Planes2", Bad(24, [](FileLayout& s) { s.Planes = 2; }), Failure::Invalid},
        {"Bits0", Bad(24, [](FileLayout& s) { s.BitsPerPixel = 0; }), Failure::Invalid},
        {"Bits3", Bad(24, [](FileLayout& s) { s.BitsPerPixel = 3; }), Failure::Invalid},
        {"Bits48", Bad(24, [](FileLayout& s) { s.BitsPerPixel = 48; }), Failure::Invalid},
        {"CompressionJpeg", Bad(24, [](FileLayout& s) { s.Compression = 4; }), Failure::Invalid},
        {"CompressionPng", Bad(24, [](FileLayout& s) { s.Compression = 5; }), Failure::Invalid},
        {"CompressionUnknown", Bad(24, [](FileLayout& s) { s.Compression = 99; }),
         Failure::Invalid},
        {"Rle8With4Bits", Bad(4, [](FileLayout& s) { s.Compression = BmpFixture::BiRle8; }),
         Failure::Invalid},
        {"Rle4With8Bits", Bad(8, [](FileLayout& s) { s.Compression = BmpFixture::BiRle4; }),
         Failure::Invalid},
        {"BitFieldsWith24Bits",
         Bad(24,
             [](FileLayout& s) {
                 s.Compression = BmpFixture::BiBitFields;
                 // The masks are well formed, which leaves the depth as the fault.
                 s.Masks = {0xFF0000, 0xFF00, 0xFF};
             }),
         Failure::Invalid},
        {"Os2HuffmanCompression",
         Bad(1,
             [](FileLayout& s) {
                 s.InfoSize = 64;
                 // In the 40-byte header the same number stands for bit fields, so the meaning
                 // depends on the header's size.
                 s.Compression = 3;
             }),
         Failure::Invalid},
        {"Width0", Bad(24, [](FileLayout& s) { s.Width = 0; }), Failure::Invalid},
        {"WidthNegative", Bad(24, [](FileLayout& s) { s.Width = -2; }), Failure::Invalid},
        {"Height0", Bad(24, [](FileLayout& s) { s.Height = 0; }), Failure::Invalid},
        {"CoreWidth0", Bad(24, [](FileLayout& s) { s.InfoSize = 12, s.Width = 0; }),
         Failure::Invalid},
        {"RleTopDown",
         Bad(8,
             [](FileLayout& s) {
                 s.Compression = BmpFixture::BiRle8;
                 s.Height = -2;
                 // Just the code that ends the picture, so the data is complete and the negative
                 // height is what gets refused.
                 s.Pixels = {0, 1};
             }),
         Failure::Invalid},
        {"MasksOverlap", bitFields16({0xF800, 0x0FE0, 0x001F}), Failure::Invalid},
        {"MaskNotContiguous", bitFields16({0xF00F, 0x07E0, 0x0010}), Failure::Invalid},
        {"MaskBeyondPixelBits", bitFields16({0x1F0000, 0x07E0, 0x001F}), Failure::Invalid},
        {"AlphaMaskOverlaps",
         Bad(32,
             [](FileLayout& s) {
                 s.Compression = BmpFixture::BiAlphaBitFields;
                 // The alpha mask covers all of blue and the lowest bit of green, 0x100.
                 s.Masks = {0xFF0000, 0xFF00, 0xFF, 0x1FF};
             }),
         Failure::Invalid},
        {"MoreColoursThanIndexes", Bad(8, [](FileLayout& s) { s.ColorsUsed = 257; }),
         Failure::Invalid},
        {"PixelOffsetInsideHeaders", Bad(24, [](FileLayout& s) { s.PixelOffset = 20; }),
         Failure::Invalid},
        // Sizes beyond 2^28 pixels are refused, whatever the file holds.
        {"HugeRgb24",
         Bad(24,
             [](FileLayout& s) {
                 // 1,600,000,000 pixels still fit in an int, so checking the product for overflow
                 // would not catch this; the ceiling has to.
                 s.Width = 40000;
                 s.Height = 40000;
             }),
         Failure::Invalid},
        {"HugeBothMaximal",
         Bad(24,
             [](FileLayout& s) {
                 // The product wraps to 1 in 32 bits, so the ceiling must be tested in wider
                 // arithmetic or it would let this through.
                 s.Width = INT32_MAX;
                 s.Height = INT32_MAX;
             }),
         Failure::Invalid},
        {"HeightMinimal", Bad(24, [](FileLayout& s) { s.Height = INT32_MIN; }), Failure::Invalid},
        {"HugeRle8",
         Bad(8,
             [](FileLayout& s) {
                 s.Compression = BmpFixture::BiRle8;
                 // One column more than 16384 * 16384 = 2^28. Run-length data may be tiny for any
                 // picture size, so the length of the file cannot rule this out.
                 s.Width = 16385;
                 s.Height = 16384;
                 s.Pixels = {0, 1};
             }),
         Failure::Invalid},
    };
}

class BmpError : public testing::TestWithParam<ErrorCase> {};

TEST_P(BmpError, ThrowsWithMessageAndKeepsPicture) {
    const ErrorCase& c = GetParam();
    TBitmap bitmap;
    // The old picture is one row high where most of the files declare other sizes, so a load that
    // set the size before failing would show.
    bitmap.SetSize(2, 1);
    bitmap.ScanLine(0)[0] = 77;
    try {
        bitmap.LoadFromBuffer(c.File);
        // Reached when the load succeeds. An exception of any other type passes both handlers and
        // fails the test as well.
        FAIL() << "no exception";
    } catch (const EReadError& e) {
        EXPECT_EQ(c.Expected, Failure::Read);
        EXPECT_STREQ(e.what(), "Stream read error");
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(c.Expected, Failure::Invalid);
        EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Height(), 1);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    // The byte written before the load is still there, so the pixels were kept along with the size
    // and format.
    EXPECT_EQ(bitmap.ScanLine(0)[0], 77);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpError, testing::ValuesIn(ErrorCases()),
                         [](const auto& info) { return info.param.Name; });

} // namespace
