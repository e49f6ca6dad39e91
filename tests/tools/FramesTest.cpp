// canny-edge over a stream of pictures, as ffmpeg's image2pipe and netpbm
// write them: one map for each picture, in order, in the output format, each
// map out as soon as its picture is in; a stream cut inside a picture keeps
// the maps before it.
#include "MemoryStream.h"
#include "PictureFile.h"
#include "ToolFixture.h"
#include "WriteAll.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

std::string Encoded(const TBitmap& picture, Formats::TPictureFormat format) {
    TMemoryStream stream;
    Formats::WritePicture(stream, picture, format);
    return stream.Text();
}

// A PAM of picture, as netpbm and ffmpeg write one: RGB, 8 bits.
std::string Pam(const TBitmap& picture) {
    std::string bytes = "P7\nWIDTH " + std::to_string(picture.Width()) + "\nHEIGHT " +
                        std::to_string(picture.Height()) +
                        "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x) {
            bytes += {static_cast<char>(row[3 * x + 2]), static_cast<char>(row[3 * x + 1]),
                      static_cast<char>(row[3 * x])};
        }
    }
    return bytes;
}

enum class TKind { Ppm, Pgm, Pbm, Pam, Bmp, Png, Mixed };

const char* NameOf(TKind kind) {
    constexpr const char* Names[] = {"Ppm", "Pgm", "Pbm", "Pam", "Bmp", "Png", "Mixed"};
    return Names[static_cast<int>(kind)];
}

// Pictures of different sizes, so that a map cut at the wrong place shows.
std::vector<TBitmap> Pictures() {
    return {SquarePicture(64, 48), SquarePicture(37, 70), SquarePicture(90, 31)};
}

// Picture index of a stream of kind, as a file of its own.
std::string FileOf(TKind kind, const TBitmap& picture, std::size_t index) {
    constexpr TKind Cycle[] = {TKind::Ppm, TKind::Png, TKind::Pam, TKind::Bmp, TKind::Pbm};
    switch (kind == TKind::Mixed ? Cycle[index % 5] : kind) {
    case TKind::Ppm:
        return Encoded(picture, Formats::TPictureFormat::Ppm);
    case TKind::Pgm:
        return Encoded(picture, Formats::TPictureFormat::Pgm);
    case TKind::Pbm:
        return Encoded(picture, Formats::TPictureFormat::Pbm);
    case TKind::Pam:
        return Pam(picture);
    case TKind::Bmp: {
        const std::vector<std::uint8_t> bytes = picture.SaveToBuffer();
        return {bytes.begin(), bytes.end()};
    }
    case TKind::Png:
    case TKind::Mixed:
        break;
    }
    return Encoded(picture, Formats::TPictureFormat::Png);
}

// The map canny-edge writes of one picture file alone, in format.
std::string SingleMap(TScratch& dir, const std::string& file, const std::string& format) {
    WriteText(dir / "single", file);
    const TRun run = RunTool({"--format", format, dir / "single", dir / "single.out"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    return ReadText(dir / "single.out");
}

// A pipe that a thread fills with bytes and then closes; its reading end is
// handed to the tool.
class TFedPipe {
public:
    explicit TFedPipe(std::string bytes) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
        ReadEnd = ends[0];
        Feeder = std::jthread([fd = ends[1], bytes = std::move(bytes)] {
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            WriteAll(fd, bytes.data(), bytes.size());
            ::close(fd);
        });
    }
    ~TFedPipe() { CloseReadEnd(); }
    TFedPipe(const TFedPipe&) = delete;
    TFedPipe& operator=(const TFedPipe&) = delete;

    int Read() const noexcept { return ReadEnd; }
    // Once the tool has its own copy.
    void CloseReadEnd() noexcept {
        if (ReadEnd >= 0) {
            ::close(ReadEnd);
            ReadEnd = -1;
        }
    }

private:
    int ReadEnd = -1;
    std::jthread Feeder;
};

// canny-edge --format format - -, its standard input fed with stream.
TRun ThroughPipes(const std::string& stream, const std::string& format) {
    TFedPipe input(stream);
    TToolProcess tool({"--format", format, "-", "-"}, -1, input.Read());
    input.CloseReadEnd();
    return tool.Wait();
}

class FramesTest : public testing::TestWithParam<std::tuple<TKind, const char*>> {};

TEST_P(FramesTest, EachPictureGetsItsMapInOrder) {
    const auto& [kind, format] = GetParam();
    TScratch dir;
    std::string stream;
    std::string maps;
    const std::vector<TBitmap> pictures = Pictures();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::string file = FileOf(kind, pictures[i], i);
        stream += file;
        maps += SingleMap(dir, file, format);
    }
    const TRun run = ThroughPipes(stream, format);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(run.Out == maps) << run.Out.size() << " bytes, expected " << maps.size();
}

INSTANTIATE_TEST_SUITE_P(Streams, FramesTest,
                         testing::Combine(testing::Values(TKind::Ppm, TKind::Pgm, TKind::Pbm,
                                                          TKind::Pam, TKind::Bmp, TKind::Png,
                                                          TKind::Mixed),
                                          testing::Values("pgm", "pbm", "png", "bmp")),
                         [](const testing::TestParamInfo<std::tuple<TKind, const char*>>& info) {
                             return std::string(NameOf(std::get<0>(info.param))) + "_to_" +
                                    std::get<1>(info.param);
                         });

// Two whole pictures, then one the stream ends inside.
struct TCutStream {
    std::string Bytes;
    std::string Maps;
};

TCutStream CutStream(TScratch& dir) {
    TCutStream cut;
    for (const TBitmap& picture : {SquarePicture(64, 48), SquarePicture(37, 70)}) {
        const std::string file = FileOf(TKind::Ppm, picture, 0);
        cut.Bytes += file;
        cut.Maps += SingleMap(dir, file, "pgm");
    }
    const std::string last = FileOf(TKind::Ppm, SquarePicture(90, 31), 0);
    cut.Bytes += last.substr(0, last.size() / 2);
    return cut;
}

const char* const Truncated = "Picture 3 is truncated: the input ends inside it\n";

TEST(Frames, AStreamCutInsideAPictureKeepsTheMapsBeforeIt) {
    TScratch dir;
    const TCutStream cut = CutStream(dir);
    const TRun run = ThroughPipes(cut.Bytes, "pgm");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, std::string("canny-edge: -: ") + Truncated);
    EXPECT_TRUE(run.Out == cut.Maps) << run.Out.size() << " bytes, expected " << cut.Maps.size();
}

// A file written is replaced by what a pipe would have had.
TEST(Frames, AFileOutputHoldsTheMapsOfTheWholePictures) {
    TScratch dir;
    const TCutStream cut = CutStream(dir);
    WriteText(dir / "cut.ppm", cut.Bytes);
    WriteText(dir / "edges.pgm", "old");
    const TRun run = RunTool({dir / "cut.ppm", dir / "edges.pgm"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "canny-edge: " + (dir / "cut.ppm") + ": " + Truncated);
    EXPECT_TRUE(ReadText(dir / "edges.pgm") == cut.Maps);
}

// The library's WriteEdgeMap and Python's detect_file fail as for any
// picture cut short, and leave the maps of the whole pictures too.
TEST(Frames, EveryFrontEndKeepsTheMapsBeforeACutPicture) {
    TScratch dir;
    const TCutStream cut = CutStream(dir);
    WriteText(dir / "cut.ppm", cut.Bytes);
    for (const TFrontEnd frontEnd : {TFrontEnd::Library, TFrontEnd::Python}) {
        if (!Built(frontEnd)) {
            continue;
        }
        SCOPED_TRACE(NameOf(frontEnd));
        const std::string output = dir / ("edges-" + NameOf(frontEnd) + ".pgm");
        const TFrontEndRun through = EdgeMapThrough(frontEnd, dir / "cut.ppm", output, TWay::File);
        EXPECT_EQ(through.Error, FormatFailure) << through.Run.Err;
        EXPECT_TRUE(ReadText(output) == cut.Maps);
    }
}

// A picture followed by bytes that begin none is read as it always was.
TEST(Frames, BytesAfterTheLastPictureThatBeginNoneAreLeft) {
    TScratch dir;
    const std::string file = FileOf(TKind::Ppm, SquarePicture(64, 48), 0);
    const TRun run = ThroughPipes(file + "\n# the end\n", "pgm");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(run.Out == SingleMap(dir, file, "pgm"));
}

// Reads from descriptor until want bytes are in, waiting at most timeout for
// each piece.
std::string ReadUpTo(int descriptor, std::size_t want, std::chrono::seconds timeout) {
    std::string got;
    char buffer[65536];
    while (got.size() < want) {
        pollfd watched{.fd = descriptor, .events = POLLIN, .revents = 0};
        if (::poll(&watched, 1, static_cast<int>(timeout.count() * 1000)) <= 0) {
            break;
        }
        const ssize_t n = ::read(descriptor, buffer, std::min(sizeof buffer, want - got.size()));
        if (n <= 0) {
            break;
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// A live source, such as a camera, keeps its pipe open between frames: each
// map comes out before the next frame is written.
TEST(Frames, EachMapIsOutBeforeTheNextPictureComes) {
    TScratch dir;
    int in[2];
    int out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const std::vector<TBitmap> pictures = Pictures();
    TToolProcess tool({"--format", "pgm", "-", "-"}, out[1], in[0]);
    ::close(in[0]);
    ::close(out[1]);
    std::string maps;
    for (const TBitmap& picture : pictures) {
        const std::string file = FileOf(TKind::Ppm, picture, 0);
        const std::string map = SingleMap(dir, file, "pgm");
        // Small pictures: the pipe's buffer holds one whole.
        ASSERT_EQ(::write(in[1], file.data(), file.size()), static_cast<ssize_t>(file.size()));
        const std::string got = ReadUpTo(out[0], map.size(), std::chrono::seconds(60));
        EXPECT_TRUE(got == map) << got.size() << " bytes of the map, expected " << map.size();
        if (got != map) {
            break;
        }
    }
    ::close(in[1]);
    EXPECT_EQ(ReadUpTo(out[0], 1, std::chrono::seconds(60)), "") << "more than the maps";
    ::close(out[0]);
    const TRun run = tool.Wait();
    EXPECT_EQ(run.Status, 0) << run.Err;
}

// The library's WriteEdgeMap and Python's detect_file go the tool's way,
// and so does a batch.
TEST(Frames, EveryFrontEndWritesAMapForEachPicture) {
    TScratch dir;
    std::string stream;
    std::string maps;
    for (const TBitmap& picture : Pictures()) {
        const std::string file = FileOf(TKind::Pam, picture, 0);
        stream += file;
        maps += SingleMap(dir, file, "pgm");
    }
    WriteText(dir / "frames.pam", stream);
    for (const TFrontEnd frontEnd : {TFrontEnd::Tool, TFrontEnd::Library, TFrontEnd::Python}) {
        if (!Built(frontEnd)) {
            continue;
        }
        SCOPED_TRACE(NameOf(frontEnd));
        const std::string output = dir / ("edges-" + NameOf(frontEnd) + ".pgm");
        const TFrontEndRun through =
            EdgeMapThrough(frontEnd, dir / "frames.pam", output, TWay::File);
        EXPECT_EQ(through.Error, 0) << through.Run.Err;
        EXPECT_TRUE(ReadText(output) == maps);
    }
    const TRun batch =
        RunTool({"--quiet", "--format", "pgm", "-o", dir / "out", dir / "frames.pam"});
    EXPECT_EQ(batch.Status, 0) << batch.Err;
    EXPECT_TRUE(ReadText(dir / "out/frames.pgm") == maps);
}

} // namespace
