// Large files and FIFOs are read as streams, pixels straight into the
// picture; both must give the same picture or the same error as reading the
// same bytes from memory.

#include "BmpFixture.h"
#include "Graphics.h"
#include "PictureRows.h"
#include "SysUtils.h"
#include "TempFolderTest.h"
#include "WriteAll.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using BmpFixture::FileLayout;

// Make builds the bytes only when a test calls it, so the table of cases holds recipes rather than
// megabytes of file data.
struct FileCase {
    std::string Name;
    std::function<std::vector<std::uint8_t>()> Make;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in place of a dump
// of the struct's raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.Name;
}

// Over a megabyte: 24 bits, 800 x 500 pixels.
FileLayout Large(int bits = 24, int width = 800, int height = 500) {
    FileLayout layout;
    layout.Width = width;
    layout.Height = height;
    layout.BitsPerPixel = static_cast<std::uint16_t>(bits);
    // The palette is filled completely, so every index the pixels can hold has a colour. The casts
    // wrap: entry 100 stores 3 * 100 = 300 as 44.
    if (bits <= 8) {
        for (int i = 0; i < (1 << bits); ++i) {
            layout.Palette.push_back({static_cast<std::uint8_t>(i),
                                      static_cast<std::uint8_t>(3 * i),
                                      static_cast<std::uint8_t>(255 - i)});
        }
    }
    // A negative height means a top-down file, so only its magnitude counts rows here. Rows are in
    // file order, whichever way up the picture is.
    std::vector<std::vector<std::uint32_t>> rows(static_cast<std::size_t>(std::abs(height)));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < width; ++x) {
            // The unsigned products wrap on purpose and make neighbouring pixels and rows differ,
            // so a shifted column or row shows up. At 8 bits the index is (177 * x + 55 * y) %
            // 256, which gives 232 at x = 1, y = 1.
            const auto value = static_cast<std::uint32_t>(x * 2654435761u + y * 40503u);
            rows[y].push_back(bits <= 8 ? value % (1u << bits) : value);
        }
    }
    layout.Pixels = BmpFixture::PackRows(rows, bits);
    return layout;
}

// The change runs after the pixels are packed and before the file is built, so a case can make the
// headers disagree with the pixel data. Each call starts from a fresh layout.
template <typename Change>
std::function<std::vector<std::uint8_t>()> Made(Change change) {
    return [change] {
        FileLayout layout = Large();
        change(layout);
        return BmpFixture::Build(layout);
    };
}

// Shortens the finished file, so its headers still declare the full picture. bytesOff must not
// exceed the file's size, or the subtraction wraps.
std::function<std::vector<std::uint8_t>()> Cut(std::size_t bytesOff) {
    return [bytesOff] {
        std::vector<std::uint8_t> file = BmpFixture::Build(Large());
        file.resize(file.size() - bytesOff);
        return file;
    };
}

// Every case must build at least 1 << 20 = 1048576 bytes, which the file test asserts. The 24-bit
// pixels take 800 * 3 * 500 = 1200000 bytes and the 8-bit ones 1500 * 700 = 1050000, so there is
// little room to shrink the latter.
const std::vector<FileCase> FileCases{
    {"BottomUp24", Made([](FileLayout&) {})},
    {"TopDown24", Made([](FileLayout& s) { s.Height = -s.Height; })},
    {"LastRowWithoutPadding", Made([](FileLayout& s) { s.Pixels.resize(s.Pixels.size() - 4); })},
    {"GapBeforePixels", Made([](FileLayout& s) { s.Gap = 1000; })},
    {"Pal8", [] { return BmpFixture::Build(Large(8, 1500, 700)); }},
    {"Pal8TopDown", [] { return BmpFixture::Build(Large(8, 1500, -700)); }},
    {"Rgb16", [] { return BmpFixture::Build(Large(16, 1000, 600)); }},
    {"Rle8",
     [] {
         // A big file of runs: 700 rows of 1000 pixels in runs of 250.
         FileLayout layout = Large(8, 1000, 700);
         layout.Compression = BmpFixture::BiRle8;
         // Large has already packed uncompressed pixels; they must go before the codes are
         // appended.
         layout.Pixels.clear();
         for (int y = 0; y < 700; ++y) {
             for (int run = 0; run < 4; ++run) {
                 layout.Pixels.push_back(250);
                 layout.Pixels.push_back(static_cast<std::uint8_t>(y + run));
             }
             // A zero pair ends the row. The 700th one completes the picture, so no end-of-bitmap
             // code follows.
             layout.Pixels.push_back(0);
             layout.Pixels.push_back(0);
         }
         // The codes take only 700 * 10 = 7000 bytes; the gap is what brings the file over the
         // size the test demands.
         layout.Gap = 1 << 20;
         return BmpFixture::Build(layout);
     }},
    {"PixelsCutShort", Cut(1)},
    {"PixelsCutByManyRows", Cut(20000)},
    {"PixelOffsetPastEnd", Made([](FileLayout& s) { s.PixelOffset = 0x7FFFFFFF; })},
    {"InvalidPlanes", Made([](FileLayout& s) { s.Planes = 3; })},
};

class BmpFileRead : public TempFolderTest, public testing::WithParamInterface<FileCase> {};

TEST_P(BmpFileRead, FileGivesWhatTheSameBytesGiveFromMemory) {
    const std::vector<std::uint8_t> bytes = GetParam().Make();
    ASSERT_GE(bytes.size(), 1u << 20);
    const std::string path = (Folder / "large.bmp").string();
    ASSERT_TRUE(BmpFixture::WriteFile(path, bytes));

    TBitmap fromFile;
    TBitmap fromMemory;
    const std::string fileOutcome = LoadOutcome([&] { fromFile.LoadFromFile(path); });
    const std::string memoryOutcome = LoadOutcome([&] { fromMemory.LoadFromBuffer(bytes); });
    EXPECT_EQ(fileOutcome, memoryOutcome);
    if (fileOutcome == "loads") {
        // The formats are compared before the conversion below, which would make them equal
        // whatever the loader chose.
        EXPECT_EQ(fromFile.PixelFormat(), fromMemory.PixelFormat());
        fromFile.SetPixelFormat(pf24bit);
        fromMemory.SetPixelFormat(pf24bit);
        EXPECT_EQ(RowsOf(fromFile), RowsOf(fromMemory));
    }
}

// Writes bytes into the FIFO at path from another thread, as a program
// piping its output would, once a reader has opened it.
class TPipeWriter {
public:
    // The thread starts here and holds bytes by reference, so the vector must outlive this object;
    // the path is copied.
    TPipeWriter(const std::string& path, const std::vector<std::uint8_t>& bytes)
        : Writer([path, &bytes] { Write(path, bytes); }) {}
    // Destroying a thread that is still joinable would terminate the program. The join returns
    // only when Write does, so a reader that stops early must close its end first.
    ~TPipeWriter() { Writer.join(); }
    TPipeWriter(const TPipeWriter&) = delete;
    TPipeWriter& operator=(const TPipeWriter&) = delete;

private:
    static void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        // A reader that stops early makes write fail instead of ending the
        // test program.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        // Opening without blocking fails until the reader is there; a reader
        // that never comes is given up on.
        int fd = -1;
        for (int attempt = 0; attempt < 2000 && fd < 0; ++attempt) {
            fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (fd < 0) {
            return;
        }
        ::fcntl(fd, F_SETFL, 0);
        WriteAll(fd, bytes.data(), bytes.size());
        ::close(fd);
    }

    std::thread Writer;
};

TEST_P(BmpFileRead, PipeGivesWhatTheSameBytesGiveFromMemory) {
    const std::vector<std::uint8_t> bytes = GetParam().Make();
    const std::string path = (Folder / "pipe").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);

    TBitmap fromPipe;
    TBitmap fromMemory;
    std::string pipeOutcome;
    {
        // Opened before its writer, as a program given a FIFO's name does:
        // reading waits for the writer.
        const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Opening the read end with O_NONBLOCK succeeds without a writer. A blocking open would
        // hang, because the writer is created only afterwards.
        ASSERT_GE(reader, 0);
        const TPipeWriter writer(path, bytes);
        Platform::TDescriptorSource source(reader);
        // The reader is closed after this and before the writer's destructor joins. In cases
        // refused early the writer may be blocked on a full pipe, and only that close makes its
        // write fail and lets the join return.
        pipeOutcome = LoadOutcome([&] { fromPipe.LoadFromStream(source); });
        ::close(reader);
    }
    const std::string memoryOutcome = LoadOutcome([&] { fromMemory.LoadFromBuffer(bytes); });
    EXPECT_EQ(pipeOutcome, memoryOutcome);
    if (pipeOutcome == "loads") {
        EXPECT_EQ(fromPipe.PixelFormat(), fromMemory.PixelFormat());
        fromPipe.SetPixelFormat(pf24bit);
        fromMemory.SetPixelFormat(pf24bit);
        EXPECT_EQ(RowsOf(fromPipe), RowsOf(fromMemory));
    }
}

// The names become parts of test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(LargeFiles, BmpFileRead, testing::ValuesIn(FileCases),
                         [](const auto& info) { return info.param.Name; });

// The two ways agree with each other; this pins one of them to the file's
// pixels, so that a shared fault cannot hide.
TEST(BmpFileReadPixels, BottomUpTopRowIsTheLastInTheFile) {
    const std::string path = (fs::temp_directory_path() / "platform-read-top.bmp").string();
    FileLayout layout = Large();
    ASSERT_TRUE(BmpFixture::WriteFile(path, BmpFixture::Build(layout)));
    TBitmap bitmap;
    bitmap.LoadFromFile(path);
    fs::remove(path);
    // 800 pixels take 2400 bytes, already a multiple of four, so rows have no padding and the last
    // one starts at 2400 * 499 = 1197600.
    const std::size_t stride = 3 * 800;
    const std::uint8_t* lastFileRow = layout.Pixels.data() + stride * 499;
    const std::uint8_t* firstFileRow = layout.Pixels.data();
    EXPECT_TRUE(std::equal(lastFileRow, lastFileRow + 3 * 800, bitmap.ScanLine(0)));
    EXPECT_TRUE(std::equal(firstFileRow, firstFileRow + 3 * 800, bitmap.ScanLine(499)));
}

} // namespace
