// The pass in bands of rows on several threads, against the plain stages: the
// map must not change with the number of threads nor with where the bands
// meet. The pictures make traces and runs of every code cross the bands'
// boundaries, runs longer than the run buffer among them.
#include "ComparisonPictures.h"
#include "RecordingMemory.h"
#include "Reference.h"
#include "RunPass.h"
#include "TestPictures.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

using TPixelRows = std::vector<std::vector<std::uint8_t>>;

// The pass into the picture, which keeps the keys in its rows, and into rows
// of its own, as the library's callers run it, with a plane of keys. The pass's
// memory starts out with every bit set, so that a word a band reads before
// anything writes it shows up.
TPixelRows RunThreaded(const TBitmap& source, const Edge::TThreading& threading, bool inPlace) {
    TBitmap work = source;
    TRecordingMemory memory;
    memory.Fill = 0xFF;
    if (inPlace) {
        Edge::RunPass(work, memory, {}, nullptr, threading);
    } else {
        Edge::RunPass({source.ScanLine(0), -source.RowStride(), Edge::TChannels::Bgr},
                      {work.ScanLine(0), -work.RowStride(), Edge::TEdgeBytes::Bgr,
                       static_cast<std::size_t>(work.RowStride())},
                      source.Height(), source.Width(), memory, {}, nullptr, threading);
    }
    return PixelBytes(work);
}

// The pass into the picture at every split and count, and into rows of its
// own, which differs from it only in where the keys and the rows around each
// band lie, at some of them, so that the run stays short under
// ThreadSanitizer.
void ExpectPlain(const TBitmap& picture, const TPixelRows& plain, const std::string& kind,
                 const Edge::TThreading& threading, bool intoRowsToo) {
    for (const bool inPlace : {true, false}) {
        if (!inPlace && !intoRowsToo)
            continue;
        ASSERT_EQ(RunThreaded(picture, threading, inPlace), plain)
            << kind << " " << picture.Width() << "x" << picture.Height() << ", "
            << threading.Threads << " threads, bands of " << threading.BandRows << " rows, "
            << (inPlace ? "into the picture" : "into rows of its own");
    }
}

TPixelRows RunPlain(const TBitmap& source) {
    return PixelBytes(Edge::Reference::DetectEdges(source));
}

// Every kind of picture, large enough that the pass cuts it into bands by
// itself, at 1 to 16 threads.
TEST(ThreadedPass, MatchesThePlainPassAtEveryThreadCount) {
    constexpr int Width = 640;
    constexpr int Height = 420;
    for (const std::string& kind : ComparisonPictureKinds()) {
        const TBitmap picture = MakeComparisonPicture(kind, Width, Height, 21);
        const TPixelRows plain = RunPlain(picture);
        for (int threads = 1; threads <= 16; ++threads) {
            ExpectPlain(picture, plain, kind, {threads, 0}, threads % 5 == 1);
            if (HasFatalFailure())
                return;
        }
    }
}

// Bands of 1 to 7 rows, so that a boundary falls on every row of a trace or a
// run, in pictures wide and narrow, short and tall: the narrowest rows cut
// into bands (65 pixels), and pictures of 3 to 9 rows.
TEST(ThreadedPass, MatchesThePlainPassAtEveryBandSplit) {
    for (const std::string& kind : ComparisonPictureKinds()) {
        for (const auto& [width, height] :
             {std::pair{150, 97}, std::pair{65, 40}, std::pair{65, 300}, std::pair{130, 9},
              std::pair{200, 5}, std::pair{1000, 3}, std::pair{700, 4}, std::pair{300, 7}}) {
            const TBitmap picture = MakeComparisonPicture(kind, width, height, 22);
            const TPixelRows plain = RunPlain(picture);
            for (int rows = 1; rows <= 7; ++rows) {
                for (const int threads : {2, 3, 8}) {
                    ExpectPlain(picture, plain, kind, {threads, rows},
                                threads == 3 && (rows == 1 || rows == 5));
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

// Ramps, stripes and the band make runs of every code longer than the run
// buffer's 320 entries, and traces as long, across many bands.
TEST(ThreadedPass, MatchesThePlainPassAcrossRunsLongerThanTheRunBuffer) {
    for (const char* kind : {"ramps-v", "ramps-h", "ramps-d", "stripes-d45", "stripes-d135", "band",
                             "white", "sawtooth-v", "sawtooth-d45", "sawtooth-d135"}) {
        for (const auto& [width, height] : {std::pair{400, 700}, std::pair{700, 400}}) {
            const TBitmap picture = MakeComparisonPicture(kind, width, height, 23);
            const TPixelRows plain = RunPlain(picture);
            for (const auto& [threads, rows] :
                 {std::pair{4, 3}, std::pair{5, 64}, std::pair{16, 17}, std::pair{2, 350}}) {
                ExpectPlain(picture, plain, kind, {threads, rows}, rows == 3 || rows == 17);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// The pass over rows of another layout into a plane of keys of its own gives
// on several threads what it gives on one.
TEST(ThreadedPass, ReadsOtherLayoutsIntoKeysOfItsOwnAsOnOneThread) {
    constexpr int Width = 181;
    constexpr int Height = 77;
    const TBitmap picture = MakeComparisonPicture("photo", Width, Height, 24);
    std::vector<std::uint8_t> rgbx(static_cast<std::size_t>(4 * Width * Height));
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            for (int c = 0; c < 3; ++c)
                rgbx[static_cast<std::size_t>(4 * (y * Width + x) + c)] =
                    picture.ScanLine(y)[3 * x + 2 - c];
    const auto run = [&](const Edge::TThreading& threading) {
        std::vector<std::uint8_t> edges(static_cast<std::size_t>(Width * Height), 0x11);
        Edge::RunPass({rgbx.data(), 4 * Width, Edge::TChannels::Rgbx},
                      {edges.data(), Width, Edge::TEdgeBytes::Single}, Height, Width,
                      Edge::SystemPlaneMemory(), {}, nullptr, threading);
        return edges;
    };
    const std::vector<std::uint8_t> single = run({1, 0});
    for (const int rows : {1, 2, 5, 30})
        EXPECT_EQ(run({4, rows}), single) << "bands of " << rows << " rows";
}

} // namespace
