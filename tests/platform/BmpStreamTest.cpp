// A BMP read as a stream: never a byte past what its headers declare, so
// that endless devices and writers are refused or finished at once; a stream
// that ends early is "Stream read error" wherever it ends, a failed read
// keeps its errno; and LoadFromFile opens nothing but regular files.

#include "BmpFixture.h"
#include "ByteSource.h"
#include "Graphics.h"
#include "PictureRows.h"
#include "SysUtils.h"
#include "TempFolderTest.h"
#include "WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using BmpFixture::FileLayout;
using TBytes = std::vector<std::uint8_t>;

// Head, then Tail over and over for ever, in pieces of at most 4096 bytes
// as a pipe gives them: a device, or a writer that never stops. Counts the
// bytes it hands out.
class TEndlessSource final : public Platform::TByteSource {
public:
    TEndlessSource(TBytes head, TBytes tail) : Head(std::move(head)), Tail(std::move(tail)) {}

    std::size_t ReadSome(std::uint8_t* into, std::size_t bytes) override {
        const std::size_t count = std::min<std::size_t>(bytes, 4096);
        for (std::size_t i = 0; i < count; ++i, ++Given) {
            into[i] = Given < Head.size() ? Head[Given] : Tail[(Given - Head.size()) % Tail.size()];
        }
        return count;
    }

    std::uint64_t Given = 0;

private:
    TBytes Head;
    TBytes Tail;
};

// The headers of a picture: a file built without its pixels.
TBytes HeadersOf(FileLayout layout) {
    layout.Pixels.clear();
    return BmpFixture::Build(layout);
}

FileLayout Plain(int width, int height, int bits = 24) {
    FileLayout layout;
    layout.Width = width;
    layout.Height = height;
    layout.BitsPerPixel = static_cast<std::uint16_t>(bits);
    for (int i = 0; bits <= 8 && i < (1 << bits); ++i) {
        layout.Palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(7 * i),
                                  static_cast<std::uint8_t>(255 - i)});
    }
    return layout;
}

FileLayout Rle8(int width, int height) {
    FileLayout layout = Plain(width, height, 8);
    layout.Compression = BmpFixture::BiRle8;
    return layout;
}

struct EndlessCase {
    std::string Name;
    TBytes Head;
    TBytes Tail;
    std::string Outcome;
    // The most bytes the reader may take: what the headers declare. RLE
    // codes come through a buffer, which takes what the source has at once
    // within that bound: one piece of 4096 more at most here.
    std::uint64_t Taken;
};

void PrintTo(const EndlessCase& c, std::ostream* os) {
    *os << c.Name;
}

std::uint64_t Size(const TBytes& bytes) {
    return bytes.size();
}

const std::vector<EndlessCase> EndlessCases{
    {"ZerosAreRefusedAtTheSignature", {}, {0}, "Bitmap image is not valid", 2},
    {"RandomLikeBytesAreRefusedAtTheSignature", {}, {0x3C, 0x91}, "Bitmap image is not valid", 2},
    {"ZerosAfterTheSignatureAreRefusedAtTheInfoSize",
     {'B', 'M'},
     {0},
     "Bitmap image is not valid",
     18},
    {"PlainPictureIsReadToItsLastRow",
     HeadersOf(Plain(64, 48)),
     {0x5A},
     "loads",
     Size(HeadersOf(Plain(64, 48))) + 64 * 3 * 48},
    {"TopDownPictureIsReadToItsLastRowsPixels",
     HeadersOf(Plain(63, -48)),
     {0xA5},
     "loads",
     // Every row padded to 192 bytes but the last, which ends at 189.
     Size(HeadersOf(Plain(63, -48))) + 192 * 47 + 189},
    {"PixelsFarBehindTheHeadersAreReadToTheirEnd",
     HeadersOf([] {
         FileLayout layout = Plain(40, 30, 8);
         layout.Gap = 100000;
         return layout;
     }()),
     {7},
     "loads",
     Size(HeadersOf(Plain(40, 30, 8))) + 100000 + 40 * 30},
    {"RleIsReadToItsTopRow",
     HeadersOf(Rle8(100, 50)),
     // End-of-line codes: fifty of them finish the picture.
     {0, 0},
     "loads",
     Size(HeadersOf(Rle8(100, 50))) + 2 * 50 + 4096},
    {"RleIsReadToItsEndOfBitmap",
     [] {
         TBytes file = HeadersOf(Rle8(100, 50));
         file.insert(file.end(), {3, 9, 0, 1});
         return file;
     }(),
     {3, 9},
     "loads",
     Size(HeadersOf(Rle8(100, 50))) + 4 + 4096},
    {"RleThatNeverEndsIsReadToItsBound",
     HeadersOf(Rle8(100, 50)),
     // Runs that stay on the bottom row: no encoder writes them for ever.
     {255, 1},
     "Bitmap image is not valid",
     Size(HeadersOf(Rle8(100, 50))) + 50 * (2 * 100 + 8) + 65536},
};

class EndlessStream : public testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessStream, IsReadOnlyAsFarAsItsHeadersDeclare) {
    const EndlessCase& c = GetParam();
    TEndlessSource source(c.Head, c.Tail);
    TBitmap bitmap;
    EXPECT_EQ(LoadOutcome([&] { bitmap.LoadFromStream(source); }), c.Outcome);
    EXPECT_LE(source.Given, c.Taken);
    EXPECT_EQ(source.Error(), 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, EndlessStream, testing::ValuesIn(EndlessCases),
                         [](const auto& info) { return info.param.Name; });

// A temporary folder of the test's own, for FIFOs, devices and links.
class StreamFolder : public TempFolderTest {
protected:
    // A character device like the system's, made here; false where this
    // process may not make one.
    bool MakeDevice(const std::string& name, unsigned minorNumber) const {
        return ::mknod(PathOf(name).c_str(), S_IFCHR | 0600, ::makedev(1, minorNumber)) == 0;
    }
};

// Counts the bytes a descriptor gives.
class TCountingSource final : public Platform::TByteSource {
public:
    explicit TCountingSource(int descriptor) : Inner(descriptor) {}
    std::size_t ReadSome(std::uint8_t* into, std::size_t bytes) override {
        const std::size_t got = Inner.ReadSome(into, bytes);
        Given += got;
        Fail(Inner.Error());
        return got;
    }
    std::uint64_t Given = 0;

private:
    Platform::TDescriptorSource Inner;
};

TEST_F(StreamFolder, EndlessDevicesAreRefusedAfterAFewBytes) {
    // 1,5 gives zeros and 1,9 random bytes without end.
    for (const auto& [name, minorNumber] : {std::pair{"zero", 5u}, std::pair{"urandom", 9u}}) {
        if (!MakeDevice(name, minorNumber)) {
            GTEST_SKIP() << "cannot make device nodes here";
        }
        const int descriptor = ::open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0) << name;
        TCountingSource source(descriptor);
        TBitmap bitmap;
        EXPECT_EQ(LoadOutcome([&] { bitmap.LoadFromStream(source); }), "Bitmap image is not valid")
            << name;
        // The signature, or (once in 65536 random tries) the headers.
        EXPECT_LE(source.Given, 2048u) << name;
        ::close(descriptor);
    }
}

// Writes bytes into a pipe from a thread of its own and closes it.
class TPipe {
public:
    explicit TPipe(TBytes bytes) : Bytes(std::move(bytes)) {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        Reader = ends[0];
        Writer = std::thread([this, writer = ends[1]] {
            // A reader that stops early makes write fail instead of ending
            // the test program.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            WriteAll(writer, Bytes.data(), Bytes.size());
            ::close(writer);
        });
    }
    ~TPipe() {
        ::close(Reader);
        Writer.join();
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;

    int ReadEnd() const noexcept { return Reader; }

private:
    TBytes Bytes;
    int Reader = -1;
    std::thread Writer;
};

struct CutCase {
    std::string Name;
    FileLayout Layout;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.Name;
}

FileLayout WithRows(FileLayout layout) {
    const int height = std::abs(layout.Height);
    std::vector<std::vector<std::uint32_t>> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < layout.Width; ++x) {
            const auto value = static_cast<std::uint32_t>(x * 2654435761u + y * 40503u);
            rows[static_cast<std::size_t>(y)].push_back(
                layout.BitsPerPixel <= 8 ? value % (1u << layout.BitsPerPixel) : value);
        }
    }
    layout.Pixels = BmpFixture::PackRows(rows, layout.BitsPerPixel);
    // The last row without its padding, which the reader does not need: a
    // cut anywhere then leaves the picture short.
    const std::size_t rowBytes = (std::size_t{layout.BitsPerPixel} * layout.Width + 7) / 8;
    layout.Pixels.resize(layout.Pixels.size() - ((4 - rowBytes % 4) % 4));
    return layout;
}

const std::vector<CutCase> CutCases{
    {"BottomUp24", WithRows(Plain(37, 23))},
    {"TopDownPal4", WithRows(Plain(29, -17, 4))},
    {"CoreHeaderPal1",
     [] {
         FileLayout layout = WithRows(Plain(45, 9, 1));
         layout.InfoSize = 12;
         return layout;
     }()},
    {"BitFields16",
     [] {
         FileLayout layout = WithRows(Plain(21, 13, 16));
         layout.Compression = BmpFixture::BiBitFields;
         layout.Masks = {0xF800, 0x07E0, 0x001F};
         return layout;
     }()},
    {"Rle8",
     [] {
         // Rows of runs joined by end-of-line codes; the last row is ended by
         // the end-of-bitmap code alone, so every cut leaves the picture
         // unfinished.
         FileLayout layout = Rle8(30, 12);
         for (int y = 0; y < 12; ++y) {
             layout.Pixels.insert(layout.Pixels.end(), {10, static_cast<std::uint8_t>(y), 0, 5, 1,
                                                        2, 3, 4, 5, 0, 20, 9});
             layout.Pixels.insert(layout.Pixels.end(), {0, static_cast<std::uint8_t>(y == 11)});
         }
         return layout;
     }()},
};

class CutStream : public testing::TestWithParam<CutCase> {};

TEST_P(CutStream, EveryCutThroughAPipeIsAReadError) {
    const TBytes file = BmpFixture::Build(GetParam().Layout);
    TBitmap whole;
    {
        const TPipe pipe(file);
        Platform::TDescriptorSource source(pipe.ReadEnd());
        ASSERT_EQ(LoadOutcome([&] { whole.LoadFromStream(source); }), "loads");
    }
    TBitmap fromMemory;
    fromMemory.LoadFromBuffer(file);
    EXPECT_EQ(whole.PixelFormat(), fromMemory.PixelFormat());
    whole.SetPixelFormat(pf24bit);
    fromMemory.SetPixelFormat(pf24bit);
    EXPECT_EQ(RowsOf(whole), RowsOf(fromMemory));

    // Every cut through the headers and the first pixels, then a spread of
    // cuts through the rest.
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut < file.size(); cut += cut < 200 ? 1 : file.size() / 40 + 1) {
        cuts.push_back(cut);
    }
    cuts.push_back(file.size() - 1);
    for (const std::size_t cut : cuts) {
        const TPipe pipe(TBytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
        Platform::TDescriptorSource source(pipe.ReadEnd());
        TBitmap bitmap;
        EXPECT_EQ(LoadOutcome([&] { bitmap.LoadFromStream(source); }), "Stream read error")
            << "cut at " << cut << " of " << file.size();
        EXPECT_EQ(source.Error(), 0) << "an early end is no failed read";
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, CutStream, testing::ValuesIn(CutCases),
                         [](const auto& info) { return info.param.Name; });

// A pipe read from is widened to 1 MiB, so that a frame of video passes in a
// few pieces.
TEST(PipeSource, WidensThePipeItReads) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_LT(::fcntl(ends[0], F_GETPIPE_SZ), 1 << 20);
    { const Platform::TDescriptorSource source(ends[0]); }
    EXPECT_EQ(::fcntl(ends[0], F_GETPIPE_SZ), 1 << 20);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST_F(StreamFolder, FailedReadKeepsTheSystemsReason) {
    // A descriptor open for writing only cannot be read: EBADF.
    const std::string path = PathOf("written.bmp");
    ASSERT_TRUE(BmpFixture::WriteFile(path, BmpFixture::Build(WithRows(Plain(4, 4)))));
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    Platform::TDescriptorSource source(descriptor);
    TBitmap bitmap;
    EXPECT_EQ(LoadOutcome([&] { bitmap.LoadFromStream(source); }), "Stream read error");
    EXPECT_EQ(source.Error(), EBADF);
    ::close(descriptor);
}

TEST_F(StreamFolder, FifoOpenedBeforeItsWriterWaitsForIt) {
    const TBytes file = BmpFixture::Build(WithRows(Plain(50, 40)));
    const std::string path = PathOf("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // The writer comes after the reader has started, and writes in pieces.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        for (std::size_t done = 0; descriptor >= 0 && done < file.size();) {
            const std::size_t piece = std::min<std::size_t>(1000, file.size() - done);
            if (::write(descriptor, file.data() + done, piece) != static_cast<ssize_t>(piece)) {
                break;
            }
            done += piece;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::close(descriptor);
    });
    Platform::TDescriptorSource source(reader);
    TBitmap bitmap;
    const std::string outcome = LoadOutcome([&] { bitmap.LoadFromStream(source); });
    writer.join();
    ::close(reader);
    ASSERT_EQ(outcome, "loads");
    TBitmap fromMemory;
    fromMemory.LoadFromBuffer(file);
    EXPECT_EQ(RowsOf(bitmap), RowsOf(fromMemory));
}

// LoadFromFile, through which the window loads, opens nothing that could
// wait or never end. Any of these would hang the test if it were opened as
// before: the FIFO has no writer and the devices never end.
TEST_F(StreamFolder, LoadFromFileRefusesAllButRegularFilesAtOnce) {
    ASSERT_EQ(::mkfifo(PathOf("fifo.bmp").c_str(), 0600), 0);
    fs::create_symlink(PathOf("fifo.bmp"), PathOf("fifo-link.bmp"));
    std::vector<std::string> names{"fifo.bmp", "fifo-link.bmp"};
    if (MakeDevice("zero.bmp", 5) && MakeDevice("urandom.bmp", 9)) {
        fs::create_symlink(PathOf("zero.bmp"), PathOf("zero-link.bmp"));
        names.insert(names.end(), {"zero.bmp", "urandom.bmp", "zero-link.bmp"});
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = PathOf("socket.bmp");
    if (socketPath.size() < sizeof address.sun_path) {
        socketPath.copy(address.sun_path, socketPath.size());
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            names.push_back("socket.bmp");
        }
    }
    for (const std::string& name : names) {
        TBitmap bitmap;
        EXPECT_EQ(LoadOutcome([&] { bitmap.LoadFromFile(PathOf(name)); }),
                  "Cannot open file " + PathOf(name));
        EXPECT_TRUE(bitmap.Empty()) << name;
    }
    ::close(listener);
}

} // namespace
