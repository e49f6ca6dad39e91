// The pass as it runs, row loops, linear tracing and the narrow forms it keeps
// of the planes included, against the plain stages run one after the other:
// the pictures must agree bit for bit.
#include "ComparisonPictures.h"
#include "DetectEdges.h"
#include "EveryTarget.h"
#include "PlaneGrid.h"
#include "PlaneMemory.h"
#include "RecordingMemory.h"
#include "Reference.h"
#include "RunPass.h"
#include "TestPictures.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The pass's memory starts out with every bit set, so that a word of edge
// bits or a row it reads before writing shows up.
std::vector<std::vector<std::uint8_t>> RunFast(const TBitmap& source,
                                               const Edge::TThresholds& thresholds = {}) {
    TBitmap work = source;
    TRecordingMemory memory;
    memory.Fill = 0xFF;
    Edge::RunPass(work, memory, thresholds);
    return PixelBytes(work);
}

// The planes start out holding garbage, so that a cell the plain stages
// forget to write shows up.
std::vector<std::vector<std::uint8_t>> RunPlain(const TBitmap& source,
                                                const Edge::TThresholds& thresholds = {}) {
    TBitmap work = source;
    const int height = work.Height();
    const int width = work.Width();
    TGrid<std::int32_t> gray(height, width, -7);
    TGrid<std::int32_t> edge(height, width, -7);
    TGrid<std::int32_t> direction(height, width, -7);
    TGrid<float> magnitude(height, width, -7.0f);
    Edge::Reference::RunPass(
        work, {gray.Plane(), edge.Plane(), direction.Plane(), magnitude.Plane(), height, width},
        thresholds);
    return PixelBytes(work);
}

void ExpectSameOutcome(const TBitmap& picture, const std::string& what,
                       const Edge::TThresholds& thresholds = {}) {
    EXPECT_EQ(RunFast(picture, thresholds), RunPlain(picture, thresholds)) << what;
}

std::string Describe(const std::string& kind, int width, int height) {
    return kind + " " + std::to_string(width) + "x" + std::to_string(height);
}

class FastPass : public EveryTarget {};

TEST_P(FastPass, MatchesThePlainStagesOnEveryTinyPicture) {
    for (int height = 0; height <= 9; ++height) {
        for (int width = 0; width <= 9; ++width) {
            for (const char* kind : {"noise", "dark-noise", "white", "checker"}) {
                ExpectSameOutcome(MakeComparisonPicture(kind, width, height, 3),
                                  Describe(kind, width, height));
            }
        }
    }
}

TEST_P(FastPass, MatchesThePlainStagesAtWidthsAroundTheVectorLengths) {
    for (const int width :
         {10, 11, 15, 16, 17, 23, 31, 32, 33, 47, 63, 64, 65, 66, 70, 127, 128, 129, 131}) {
        for (const char* kind : {"noise", "dark-noise", "photo", "stripes-d135"}) {
            ExpectSameOutcome(MakeComparisonPicture(kind, width, 13, 5), Describe(kind, width, 13));
        }
    }
}

TEST_P(FastPass, MatchesThePlainStagesOnEveryKindOfPicture) {
    for (const std::string& kind : ComparisonPictureKinds()) {
        ExpectSameOutcome(MakeComparisonPicture(kind, 157, 97, 7), Describe(kind, 157, 97));
        ExpectSameOutcome(MakeComparisonPicture(kind, 60, 121, 8), Describe(kind, 60, 121));
    }
}

// Runs and traces longer than the 320 entries a suppression run holds.
TEST_P(FastPass, MatchesThePlainStagesAcrossRunsLongerThanTheRunBuffer) {
    for (const char* kind : {"band", "stripes-h"})
        ExpectSameOutcome(MakeComparisonPicture(kind, 11, 700, 9), Describe(kind, 11, 700));
    for (const char* kind : {"ramps-v", "stripes-v"})
        ExpectSameOutcome(MakeComparisonPicture(kind, 700, 11, 9), Describe(kind, 700, 11));
    ExpectSameOutcome(MakeComparisonPicture("ramps-d", 400, 400, 9), Describe("ramps-d", 400, 400));
}

// Pictures a few pixels across: every diagonal walk line crosses only a few
// rows or columns before it leaves the picture.
TEST_P(FastPass, MatchesThePlainStagesOnThinPictures) {
    for (const char* kind : {"noise", "stripes-d45", "stripes-d135", "ramps-d", "white"}) {
        for (const auto& [width, height] :
             {std::pair{3, 700}, std::pair{700, 3}, std::pair{6, 300}, std::pair{300, 6}}) {
            ExpectSameOutcome(MakeComparisonPicture(kind, width, height, 10),
                              Describe(kind, width, height));
        }
    }
}

// Pictures one, two, three and seven pixels across, both ways round, long
// enough that every walk and trace meets the far end: the narrow shapes whose
// rows are shorter than a word of edge bits, a vector or the smoothing mask.
TEST_P(FastPass, MatchesThePlainStagesOnEveryThinShape) {
    struct TShape {
        int Width;
        int Height;
    };
    for (const TShape shape : {TShape{1, 1}, TShape{1, 900}, TShape{900, 1}, TShape{2, 700},
                               TShape{700, 2}, TShape{3, 1500}, TShape{1500, 3}, TShape{4, 600},
                               TShape{5, 600}, TShape{600, 5}, TShape{7, 2000}, TShape{2000, 7}}) {
        for (const char* kind : {"noise", "white", "stripes-d45", "stripes-d135", "ramps-d"}) {
            ExpectSameOutcome(MakeComparisonPicture(kind, shape.Width, shape.Height, 12),
                              Describe(kind, shape.Width, shape.Height));
        }
    }
}

// Rows narrower than a word share their words of edge bits: 4 rows of 16
// pixels to a word, 16 of 3 or 4 pixels, 8 of 5 to 8; a plane ends partway
// through a word unless its height says otherwise.
TEST_P(FastPass, MatchesThePlainStagesWhereRowsShareWordsOfEdgeBits) {
    for (const int width : {3, 4, 5, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65}) {
        for (const int height : {5, 37, 128, 331}) {
            for (const char* kind : {"noise", "stripes-d45", "stripes-d135", "stripes-h", "band"}) {
                ExpectSameOutcome(MakeComparisonPicture(kind, width, height, 14),
                                  Describe(kind, width, height));
            }
        }
    }
}

// Every width whose rows a batch traces within words, and a little beyond:
// the traces of a batch go from row to row Width - 1, Width and Width + 1
// bits apart, and each of those distances is traced by code of its own.
TEST_P(FastPass, MatchesThePlainStagesAtEveryWidthTracedWithinWords) {
    for (int width = 3; width <= 66; ++width) {
        for (const char* kind : {"noise", "stripes-d45", "stripes-d135"}) {
            ExpectSameOutcome(MakeComparisonPicture(kind, width, 40, 16),
                              Describe(kind, width, 40));
        }
    }
}

// Rows of up to 64 pixels are swept a batch at a time as one long row, wider
// ones a row at a time, each taking whole words of edge bits: the widest rows
// the batches take (63, 64), the first left to the row-at-a-time sweep (65)
// and rows of two and three words, at heights from one row to several
// batches.
TEST_P(FastPass, MatchesThePlainStagesOnEitherSideOfTheBatchedRows) {
    for (const int width : {63, 64, 65, 66, 100, 127, 128, 129, 160, 161}) {
        for (const int height : {1, 2, 3, 4, 5, 6, 23, 131}) {
            for (const char* kind : {"noise", "stripes-d45", "stripes-d135", "white-frame"}) {
                ExpectSameOutcome(MakeComparisonPicture(kind, width, height, 15),
                                  Describe(kind, width, height));
            }
        }
    }
}

// Any thresholds a caller may give, from none at all to more than any
// magnitude reaches (about 1442.5), equal ones included.
TEST_P(FastPass, MatchesThePlainStagesForOtherThresholds) {
    const Edge::TThresholds pairs[] = {
        {0, 0},    {10, 20},     {30, 60},     {100, 200},   {45, 45},     {0, 1},
        {1, 1000}, {1442, 1442}, {1443, 1443}, {2048, 2049}, {0, 1 << 30}, {INT32_MAX, INT32_MAX}};
    for (const Edge::TThresholds& thresholds : pairs) {
        const std::string named = " thresholds " + std::to_string(thresholds.Lower) + "/" +
                                  std::to_string(thresholds.Upper);
        for (const char* kind : {"noise", "dark-noise", "photo", "ramps-d", "stripes-d45", "white"})
            ExpectSameOutcome(MakeComparisonPicture(kind, 67, 45, 12),
                              Describe(kind, 67, 45) + named, thresholds);
        for (int side = 0; side <= 6; ++side)
            ExpectSameOutcome(MakeComparisonPicture("checker", side, 7 - side, 3),
                              Describe("checker", side, 7 - side) + named, thresholds);
    }
}

// The pass reading a caller's rows in every layout, the edge map written one
// byte a pixel: the edge map of the pass over the 24-bit picture of the same
// colours.
TEST_P(FastPass, ReadsEveryPixelLayoutWhereItLiesAndWritesSingleBytes) {
    struct TLayout {
        Edge::TChannels Channels;
        int Blue, Green, Red;
    };
    const TLayout layouts[] = {{Edge::TChannels::Bgr, 0, 1, 2},
                               {Edge::TChannels::Rgb, 2, 1, 0},
                               {Edge::TChannels::Bgrx, 0, 1, 2},
                               {Edge::TChannels::Rgbx, 2, 1, 0},
                               {Edge::TChannels::Grey, 0, 0, 0}};
    for (const TLayout& layout : layouts) {
        for (const auto& [kind, width, height] :
             {std::tuple{"photo", 67, 45}, std::tuple{"noise", 129, 13},
              std::tuple{"stripes-d45", 160, 21}, std::tuple{"white", 5, 4},
              std::tuple{"stripes-d135", 3, 30},
              // No inside row or column: nothing is smoothed or traced.
              std::tuple{"white", 2, 9}, std::tuple{"noise", 40, 1}}) {
            TBitmap picture = MakeComparisonPicture(kind, width, height, 13);
            if (layout.Channels == Edge::TChannels::Grey) {
                // Grey pictures only: a grey value stands for three equal bytes.
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        std::uint8_t* pixel = picture.ScanLine(y) + 3 * x;
                        pixel[1] = pixel[2] = pixel[0];
                    }
            }
            const auto expected = RunFast(picture);

            // Rows packed without padding, so that a read past the last pixel
            // leaves the buffer; the source stored top row first, the edge
            // map bottom row first.
            const int size = Edge::BytesPerPixel(layout.Channels);
            const std::ptrdiff_t sourceStride = width * size;
            std::vector<std::uint8_t> source(static_cast<std::size_t>(height * sourceStride));
            std::vector<std::uint8_t> edges(static_cast<std::size_t>(height * width), 0x11);
            for (int y = 0; y < height; ++y) {
                std::uint8_t* row = source.data() + y * sourceStride;
                std::fill(row, row + sourceStride, std::uint8_t{0xEE});
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* bgr = std::as_const(picture).ScanLine(y) + 3 * x;
                    row[size * x + layout.Blue] = bgr[0];
                    row[size * x + layout.Green] = bgr[1];
                    row[size * x + layout.Red] = bgr[2];
                }
            }
            std::uint8_t* const edgeTop = edges.data() + (height - 1) * width;
            Edge::RunPass({source.data(), sourceStride, layout.Channels},
                          {edgeTop, -width, Edge::TEdgeBytes::Single}, height, width,
                          Edge::SystemPlaneMemory());
            const std::string what = Describe(kind, width, height) + " layout " +
                                     std::to_string(static_cast<int>(layout.Channels));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(
                        edgeTop[x - y * width],
                        expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(3 * x)])
                        << what << " at " << x << ", " << y;
        }
    }
}

// Edge maps of rows of up to 64 pixels, and a little beyond, that lie one
// after another, each row's padding its own to write: top row first or last,
// 24-bit or one byte a pixel, rows filling words of edge bits and a last word
// they do not. The pixels are those of the plain pass; the padding is left
// as it was or written 0.
TEST_P(FastPass, WritesRowsOfUpTo64PixelsThatLieOneAfterAnother) {
    for (int width = 3; width <= 66; ++width) {
        for (const int height : {3, 8, 15, 16, 17, 40, 100}) {
            const TBitmap picture = MakeComparisonPicture("noise", width, height, 7);
            const auto expected = RunPlain(picture);
            std::vector<std::uint8_t> source(static_cast<std::size_t>(3 * width * height));
            for (int y = 0; y < height; ++y)
                std::copy_n(picture.ScanLine(y), 3 * width, source.data() + 3 * width * y);
            for (const bool bgr : {true, false}) {
                const int bytes = bgr ? 3 : 1;
                const int span = (bytes * width + 3) / 4 * 4;
                for (const bool bottomUp : {true, false}) {
                    std::vector<std::uint8_t> edges(static_cast<std::size_t>(span * height), 0x11);
                    const std::ptrdiff_t stride = bottomUp ? -span : span;
                    std::uint8_t* const top = edges.data() + (bottomUp ? (height - 1) * span : 0);
                    Edge::RunPass({source.data(), 3 * width, Edge::TChannels::Bgr},
                                  {top, stride,
                                   bgr ? Edge::TEdgeBytes::Bgr : Edge::TEdgeBytes::Single,
                                   static_cast<std::size_t>(span)},
                                  height, width, Edge::SystemPlaneMemory());
                    const std::string what = Describe("noise", width, height) +
                                             (bgr ? " 24-bit" : " single bytes") +
                                             (bottomUp ? " bottom up" : " top down");
                    for (int y = 0; y < height; ++y) {
                        const std::uint8_t* row = top + y * stride;
                        for (int i = 0; i < bytes * width; ++i)
                            ASSERT_EQ(row[i], expected[static_cast<std::size_t>(y)]
                                                      [static_cast<std::size_t>(3 * (i / bytes))])
                                << what << " at byte " << i << " of row " << y;
                        for (int i = bytes * width; i < span; ++i)
                            ASSERT_TRUE(row[i] == 0 || row[i] == 0x11)
                                << what << " at byte " << i << " of row " << y;
                    }
                }
            }
        }
    }
}

INSTANTIATE_FOR_EVERY_TARGET(FastPass);

TEST(DetectEdges, TakesThresholds) {
    const TBitmap picture = MakeComparisonPicture("photo", 83, 61, 11);
    for (const Edge::TThresholds thresholds : {Edge::TThresholds{10, 20}, Edge::TThresholds{0, 0}})
        EXPECT_EQ(PixelBytes(DetectEdges(picture, thresholds)),
                  PixelBytes(Edge::Reference::DetectEdges(picture, thresholds)));
    EXPECT_NE(PixelBytes(DetectEdges(picture, {10, 20})), PixelBytes(DetectEdges(picture)));
}

TEST(DetectEdges, GivesWhatThePlainPassGives) {
    for (const std::string& kind : ComparisonPictureKinds()) {
        const TBitmap picture = MakeComparisonPicture(kind, 83, 61, 11);
        EXPECT_EQ(PixelBytes(DetectEdges(picture)),
                  PixelBytes(Edge::Reference::DetectEdges(picture)))
            << kind;
    }
}

TEST(DetectEdges, LendsAMovedPicturesPixelsToTheResult) {
    TBitmap picture = MakeComparisonPicture("photo", 40, 30, 1);
    const auto expected = PixelBytes(Edge::Reference::DetectEdges(picture));
    const std::uint8_t* pixels = std::as_const(picture).ScanLine(0);
    const TBitmap result = DetectEdges(std::move(picture));
    EXPECT_EQ(std::as_const(result).ScanLine(0), pixels);
    EXPECT_EQ(PixelBytes(result), expected);
}

} // namespace
