// The picture data of 8-bit PNGs, inflated and unfiltered by our own rows:
// the same pixels as libspng gives for every filter, pixel size and split
// into chunks, and the same refusals for files broken in each part.

#include "PngData.h"

#include "CraftedFiles.h"
#include "FormatFixtures.h"
#include "FormatRows.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using namespace FormatTests;
using Formats::TPngDecoding;

// The predictor as the format states it.
int TextbookPaeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return a;
    }
    return pb <= pc ? b : c;
}

TEST(PngData, PaethPredictorIsTheFormatsForEveryTriple) {
    int wrong = 0;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            for (int c = 0; c < 256; ++c) {
                wrong += Formats::PaethPredictor(a, b, c) != TextbookPaeth(a, b, c);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The result of reading bytes one way: the picture, or the failure's message.
struct TRead {
    bool Read = false;
    std::string Message;
    TBitmap Picture;
};

TRead ReadPng(const TBytes& bytes, TPngDecoding decoding) {
    TScratch scratch;
    WriteBytes(scratch / "picture.png", bytes);
    Formats::TPictureInput input(scratch / "picture.png");
    TRead result;
    try {
        const auto rows = Formats::OpenPngRows(input, Formats::TReadLimits{}, decoding);
        result.Picture = Formats::ReadAllRows(*rows, "PNG");
        result.Read = true;
    } catch (const Exception& failure) {
        result.Message = failure.Message();
    }
    return result;
}

void ExpectSameBothWays(const TBytes& bytes) {
    const TRead own = ReadPng(bytes, TPngDecoding::OwnFilters);
    const TRead library = ReadPng(bytes, TPngDecoding::Libspng);
    ASSERT_EQ(own.Read, library.Read) << own.Message << " / " << library.Message;
    if (!own.Read) {
        EXPECT_EQ(own.Message, library.Message);
        return;
    }
    EXPECT_EQ(FirstDifference(own.Picture, library.Picture), "");
}

// Rows of random samples behind filter bytes 0 to 4 in turn (and in random
// order after the first five), as the picture data before compression.
TBytes FilteredRows(const TPngHeader& header, std::mt19937& random) {
    const std::size_t channels[] = {1, 0, 3, 0, 2, 0, 4};
    const std::size_t rowBytes = header.Width * channels[header.ColourType];
    TBytes raw;
    for (std::uint32_t y = 0; y < header.Height; ++y) {
        raw.push_back(static_cast<std::uint8_t>(y < 5 ? y : random() % 5));
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // Small values too, so that sums wrap and predictors tie.
            raw.push_back(static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 4 : random()));
        }
    }
    return raw;
}

TBytes Deflated(const TBytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    TBytes stream(size);
    EXPECT_EQ(compress2(stream.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
    stream.resize(size);
    return stream;
}

// A PNG whose picture data is split into IDAT chunks of at most piece bytes.
TBytes PngInPieces(const TPngHeader& header, const TBytes& stream, std::size_t piece) {
    TBytes file = PngFile(header, {});
    // Everything up to the one empty IDAT chunk and IEND (12 bytes each).
    file.resize(file.size() - 24);
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const std::size_t end = std::min(stream.size(), at + piece);
        Append(file, PngChunk("IDAT", TBytes(stream.begin() + std::ptrdiff_t(at),
                                             stream.begin() + std::ptrdiff_t(end))));
    }
    Append(file, PngChunk("IEND", {}));
    return file;
}

TEST(PngData, GivesLibspngsPixelsForEveryFilterAndPixelSize) {
    std::mt19937 random(7);
    for (const std::uint8_t colourType : {0, 2, 4, 6}) {
        for (const std::uint32_t width : {1u, 2u, 5u, 64u, 333u}) {
            const TPngHeader header{width, 23, 8, colourType, 0};
            const TBytes stream = Deflated(FilteredRows(header, random));
            for (const std::size_t piece : {std::size_t{1}, std::size_t{100}, stream.size()}) {
                SCOPED_TRACE("colour type " + std::to_string(colourType) + ", width " +
                             std::to_string(width) + ", IDAT of " + std::to_string(piece));
                const TBytes file = PngInPieces(header, stream, piece);
                ASSERT_TRUE(ReadPng(file, TPngDecoding::OwnFilters).Read);
                ExpectSameBothWays(file);
            }
        }
    }
}

// ---- Broken files

TPngHeader SmallHeader() {
    return {17, 6, 8, 2, 0};
}

TBytes RawRows() {
    std::mt19937 random(3);
    return FilteredRows(SmallHeader(), random);
}

TBytes Png(const TBytes& raw) {
    return PngFile(SmallHeader(), Deflated(raw));
}

// The byte at offset from the start of the first chunk of type, flipped.
TBytes Flipped(TBytes file, const char* type, std::ptrdiff_t offset) {
    const std::string text(file.begin(), file.end());
    file.at(text.find(type) + std::size_t(offset)) ^= 0x55;
    return file;
}

// The chunk of type, moved to just after IHDR.
TBytes WithChunkFirst(TBytes file, const TBytes& chunk) {
    file.insert(file.begin() + 33, chunk.begin(), chunk.end());
    return file;
}

struct TBroken {
    const char* Name;
    std::function<TBytes()> Bytes;
    // Whether the file is read at all: data past the last row is let go.
    bool Read = false;
};

const TBroken Broken[] = {
    {"FilterByteOutOfRange",
     [] {
         TBytes raw = RawRows();
         raw[3 * (1 + 3 * 17)] = 5;
         return Png(raw);
     }},
    {"RowsMissing",
     [] {
         TBytes raw = RawRows();
         raw.resize(raw.size() - 20);
         return Png(raw);
     }},
    {"RowsToSpare",
     [] {
         TBytes raw = RawRows();
         raw.resize(raw.size() + 40, 0);
         return Png(raw);
     },
     true},
    {"CompressedDataCorrupt", [] { return Flipped(Png(RawRows()), "IDAT", 4); }},
    {"ZlibChecksumWrong",
     [] {
         // The last byte of the zlib stream, before IDAT's CRC and IEND.
         return Flipped(Png(RawRows()), "IEND", -9);
     }},
    {"PictureChunkCrcWrong", [] { return Flipped(Png(RawRows()), "IEND", -5); }},
    {"HeaderCrcWrong", [] { return Flipped(Png(RawRows()), "IHDR", 17); }},
    {"EndCrcWrong", [] { return Flipped(Png(RawRows()), "IEND", 5); }},
    {"NoPictureData",
     [] {
         TBytes file = PngFile(SmallHeader(), {});
         file.erase(file.begin() + 33, file.begin() + 45);
         return file;
     }},
    {"UnknownCriticalChunkFirst",
     [] {
         return WithChunkFirst(Png(RawRows()), PngChunk("ZZZZ", {1, 2, 3}));
     }},
    {"UnknownCriticalChunkAfter",
     [] {
         TBytes file = Png(RawRows());
         const TBytes chunk = PngChunk("ZZZZ", {1, 2, 3});
         file.insert(file.end() - 12, chunk.begin(), chunk.end());
         return file;
     }},
    {"CutInPictureData",
     [] {
         TBytes file = Png(RawRows());
         file.resize(file.size() - 40);
         return file;
     }},
    {"CutBeforeEnd",
     [] {
         TBytes file = Png(RawRows());
         file.resize(file.size() - 12);
         return file;
     }},
    {"CutInHeaderCrc",
     [] {
         TBytes file = Png(RawRows());
         file.resize(31);
         return file;
     }},
};

class BrokenPng : public ::testing::TestWithParam<TBroken> {};

TEST_P(BrokenPng, IsReadOrRefusedAsLibspngDoes) {
    const TBytes file = GetParam().Bytes();
    EXPECT_EQ(ReadPng(file, TPngDecoding::OwnFilters).Read, GetParam().Read);
    ExpectSameBothWays(file);
}

INSTANTIATE_TEST_SUITE_P(PngData, BrokenPng, ::testing::ValuesIn(Broken),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Inflated ahead on a thread

// The chunks of a PNG written without ancillary chunks, after its IHDR.
class TChunksAfterHeader final : public Formats::TPngChunkSource {
public:
    explicit TChunksAfterHeader(TBytes bytes)
        : Bytes(std::move(bytes)), At(std::min<std::size_t>(33, Bytes.size())) {}

    std::size_t Read(std::uint8_t* into, std::size_t length) override {
        const std::size_t part = std::min(length, Bytes.size() - At);
        std::copy_n(Bytes.begin() + std::ptrdiff_t(At), part, into);
        At += part;
        return part;
    }

private:
    TBytes Bytes;
    std::size_t At;
};

// Every row TPngData gives, one after another, then "end" or the failure's
// message.
std::string RowsAndEnd(const TBytes& file, const TPngHeader& header, std::uint64_t aheadAbove) {
    const std::size_t channels[] = {1, 0, 3, 0, 2, 0, 4};
    const std::size_t rowBytes = header.Width * channels[header.ColourType];
    std::string rows;
    try {
        TChunksAfterHeader source(file);
        Formats::TPngData data(source, header.Width, header.Height, channels[header.ColourType],
                               aheadAbove);
        for (std::uint32_t y = 0; y < header.Height; ++y) {
            const std::uint8_t* row = data.NextRow();
            rows.append(reinterpret_cast<const char*>(row), rowBytes);
        }
        data.Finish();
        return rows + "end";
    } catch (const Exception& failure) {
        return rows + failure.Message();
    }
}

TEST(PngData, InflatedAheadGivesTheSameRowsAndFailures) {
    std::mt19937 random(11);
    std::vector<std::pair<TPngHeader, TBytes>> files;
    for (const TPngHeader header : {TPngHeader{1, 3000, 8, 0, 0}, TPngHeader{4000, 40, 8, 6, 0},
                                    TPngHeader{301, 257, 8, 2, 0}}) {
        files.emplace_back(header, PngFile(header, Deflated(FilteredRows(header, random))));
    }
    for (const TBroken& broken : Broken) {
        files.emplace_back(SmallHeader(), broken.Bytes());
    }
    for (const auto& [header, file] : files) {
        const std::string alone = RowsAndEnd(file, header, Formats::TPngData::AheadBytes);
        for (int run = 0; run < 3; ++run) {
            EXPECT_EQ(RowsAndEnd(file, header, 0), alone) << header.Width << " x " << header.Height;
        }
    }
}

// A reader given up part way stops its thread (under ThreadSanitizer in CI,
// and within the test's time), having given the first rows.
TEST(PngData, InflatingAheadStopsWithThePictureLeftUnread) {
    std::mt19937 random(5);
    const TPngHeader header{64, 5000, 8, 0, 0};
    const TBytes file = PngFile(header, Deflated(FilteredRows(header, random)));
    const std::string whole = RowsAndEnd(file, header, Formats::TPngData::AheadBytes);
    for (const std::size_t rows : {0, 1, 700}) {
        TChunksAfterHeader source(file);
        Formats::TPngData data(source, header.Width, header.Height, 1, 0);
        std::string got;
        for (std::size_t y = 0; y < rows; ++y) {
            got.append(reinterpret_cast<const char*>(data.NextRow()), header.Width);
        }
        EXPECT_EQ(got, whole.substr(0, rows * header.Width));
    }
}

} // namespace
