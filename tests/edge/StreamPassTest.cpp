// The pass over a picture that comes a few rows at a time, against the plain
// stages: the map must not change with the rows a chunk holds, nor with the
// threads and bands each chunk is cut into, and the rows held at once must
// stay bounded whatever the height. The pictures make traces and runs of
// every code cross the chunks' boundaries, runs longer than the run buffer
// among them.
#include "StreamPass.h"

#include "ComparisonPictures.h"
#include "DetectEdges.h"
#include "Reference.h"
#include "TestPictures.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TPixelRows = std::vector<std::vector<std::uint8_t>>;

// How a streamed pass went: its map, as 24-bit rows like the plain pass's,
// and the most rows it had read beyond those it had handed out.
struct TStreamed {
    TPixelRows Map;
    int MostRowsHeld = 0;
};

TStreamed RunStreamed(const TBitmap& source, const Edge::TThreading& threading, int chunkRows) {
    const int width = source.Width();
    const int height = source.Height();
    TStreamed streamed;
    // Rows come in and go out on threads of their own.
    int read = 0;
    std::atomic<int> written = 0;
    const Edge::TRowsIn in = [&](std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
        for (int i = 0; i < count; ++i, ++read)
            std::memcpy(rows + i * pitch, source.ScanLine(read),
                        3 * static_cast<std::size_t>(width));
        streamed.MostRowsHeld = std::max(streamed.MostRowsHeld, read - written.load());
    };
    const Edge::TRowsOut out = [&](const std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
        for (int i = 0; i < count; ++i, ++written) {
            std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(width));
            for (int x = 0; x < width; ++x)
                std::fill_n(row.begin() + 3 * x, 3, rows[i * pitch + x]);
            streamed.Map.push_back(std::move(row));
        }
    };
    Edge::RunStreamPass(height, width, Edge::TChannels::Bgr, in, out, {}, threading, chunkRows);
    EXPECT_EQ(read, height);
    EXPECT_EQ(written.load(), height);
    return streamed;
}

TPixelRows RunPlain(const TBitmap& source) {
    return PixelBytes(Edge::Reference::DetectEdges(source));
}

std::string Describe(const std::string& kind, int width, int height,
                     const Edge::TThreading& threading, int chunkRows) {
    return kind + " " + std::to_string(width) + "x" + std::to_string(height) + ", chunks of " +
           std::to_string(chunkRows) + " rows, " + std::to_string(threading.Threads) +
           " threads, bands of " + std::to_string(threading.BandRows) + " rows";
}

// Every kind of picture, taller than the window, so that rows leave while
// others come: chunks of a row to more than the window, on one thread and
// on several, in bands the pass chooses and in bands of a few rows.
TEST(StreamPass, MatchesThePlainPassAtEveryChunkSize) {
    constexpr int Width = 150;
    constexpr int Height = 1100;
    for (const std::string& kind : ComparisonPictureKinds()) {
        const TBitmap picture = MakeComparisonPicture(kind, Width, Height, 31);
        const TPixelRows plain = RunPlain(picture);
        for (const int chunkRows : {1, 2, 7, 64, 333, 2000}) {
            for (const Edge::TThreading threading :
                 {Edge::TThreading{1, 0}, Edge::TThreading{3, 0}, Edge::TThreading{8, 5}}) {
                ASSERT_EQ(RunStreamed(picture, threading, chunkRows).Map, plain)
                    << Describe(kind, Width, Height, threading, chunkRows);
            }
        }
    }
}

// Ramps, stripes and sawtooths make runs of every code longer than the run
// buffer's 320 entries, and traces as long, across many chunks; their
// visits go on from one chunk to the next.
TEST(StreamPass, MatchesThePlainPassAcrossRunsLongerThanTheRunBuffer) {
    for (const char* kind : {"ramps-v", "ramps-h", "ramps-d", "stripes-d45", "stripes-d135", "band",
                             "white", "sawtooth-v", "sawtooth-d45", "sawtooth-d135"}) {
        for (const auto& [width, height] : {std::pair{300, 1500}, std::pair{1100, 700}}) {
            const TBitmap picture = MakeComparisonPicture(kind, width, height, 32);
            const TPixelRows plain = RunPlain(picture);
            for (const auto& [threads, chunkRows] :
                 {std::pair{1, 64}, std::pair{4, 3}, std::pair{16, 100}, std::pair{2, 511}}) {
                const Edge::TThreading threading{threads, 0};
                ASSERT_EQ(RunStreamed(picture, threading, chunkRows).Map, plain)
                    << Describe(kind, width, height, threading, chunkRows);
            }
        }
    }
}

// However tall the picture, the pass holds the window and a few chunks:
// what thinning needs below a row (twice the run buffer, and a little), the
// chunk read ahead of the sweep and the rows a chunk reads around it, and
// the map's rows not yet handed out.
TEST(StreamPass, HoldsABoundedWindowOfRows) {
#ifdef CANNY_PLAIN_PASS
    GTEST_SKIP() << "the plain pass holds the whole picture";
#endif
    const TBitmap picture = MakeComparisonPicture("ramps-v", 100, 4000, 33);
    // The pass over the whole picture, which the tests above hold to the
    // plain one, is the quicker reference (this test runs under
    // ThreadSanitizer too).
    const TPixelRows whole = PixelBytes(DetectEdges(picture));
    for (const int chunkRows : {16, 200}) {
        const TStreamed streamed = RunStreamed(picture, {2, 0}, chunkRows);
        EXPECT_EQ(streamed.Map, whole);
        EXPECT_LE(streamed.MostRowsHeld, 2 * 330 + 4 * chunkRows + 6)
            << chunkRows << " rows a chunk";
        EXPECT_GE(streamed.MostRowsHeld, chunkRows);
    }
}

// The mappings of this process, as the system lists them.
std::size_t Mappings() {
    std::ifstream maps("/proc/self/maps");
    std::size_t lines = 0;
    for (std::string line; std::getline(maps, line);)
        ++lines;
    return lines;
}

// The pages of rows given up move on to the rows ahead, each move a mapping
// or two of its own: a picture of thousands of chunks must not take the
// process to its limit of mappings (some 65,000), which every other mmap,
// malloc's and thread stacks among them, shares. Here 3,750 chunks would
// make some 7,800 mappings; the pass stops moving pages after 512 moves a
// plane and makes some 1,300.
TEST(StreamPass, KeepsItsMappingsBoundedOverThousandsOfChunks) {
#ifdef CANNY_PLAIN_PASS
    GTEST_SKIP() << "the plain pass holds the whole picture";
#endif
    constexpr int Width = 4096;
    constexpr int Height = 60000;
    const std::size_t before = Mappings();
    std::size_t most = before;
    int row = 0;
    Edge::RunStreamPass(
        Height, Width, Edge::TChannels::Grey,
        [&](std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
            for (int i = 0; i < count; ++i, ++row)
                for (int x = 0; x < Width; ++x)
                    rows[i * pitch + x] = static_cast<std::uint8_t>(25 * ((x + row) % 9));
        },
        [&](const std::uint8_t*, std::ptrdiff_t, int) { most = std::max(most, Mappings()); }, {},
        {2, 0}, 16);
    EXPECT_LT(most - before, std::size_t{6000});
}

// Rows of a word or less, and pictures without an inside row, are passed as
// a whole, with the same map.
TEST(StreamPass, MatchesThePlainPassOnNarrowAndFlatPictures) {
    for (const auto& [width, height] :
         {std::pair{1, 1}, std::pair{3, 500}, std::pair{64, 700}, std::pair{65, 700},
          std::pair{500, 1}, std::pair{500, 2}, std::pair{500, 3}}) {
        const TBitmap picture = MakeComparisonPicture("noise", width, height, 34);
        EXPECT_EQ(RunStreamed(picture, {3, 0}, 7).Map, RunPlain(picture)) << width << "x" << height;
    }
}

// A source that fails part way (a file cut short) stops the pass with its
// failure; the rows handed out before it are the plain pass's.
TEST(StreamPass, StopsWithTheFailureOfItsSource) {
    const TBitmap picture = MakeComparisonPicture("photo", 200, 2000, 35);
    const TPixelRows plain = RunPlain(picture);
    int read = 0;
    TPixelRows written;
    const Edge::TRowsIn in = [&](std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
        if (read + count > 1500)
            throw std::runtime_error("cut short");
        for (int i = 0; i < count; ++i, ++read)
            std::memcpy(rows + i * pitch, picture.ScanLine(read), 3 * 200);
    };
    const Edge::TRowsOut out = [&](const std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
        for (int i = 0; i < count; ++i) {
            std::vector<std::uint8_t> row(3 * 200);
            for (int x = 0; x < 200; ++x)
                std::fill_n(row.begin() + 3 * x, 3, rows[i * pitch + x]);
            written.push_back(std::move(row));
        }
    };
    EXPECT_THROW(Edge::RunStreamPass(2000, 200, Edge::TChannels::Bgr, in, out, {}, {4, 0}, 100),
                 std::runtime_error);
#ifdef CANNY_PLAIN_PASS
    // The plain pass reads the whole picture before it writes a row.
    EXPECT_TRUE(written.empty());
    return;
#endif
    ASSERT_FALSE(written.empty());
    ASSERT_LT(written.size(), plain.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), plain.begin()));
}

} // namespace
