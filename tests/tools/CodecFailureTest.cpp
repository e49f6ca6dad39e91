// canny-edge as a process when a codec fails: reading a damaged picture, and
// writing to a pipe nobody reads any more. The user reads the same as from
// the tool run in this process.
#include "ToolFixture.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct TFormat {
    const char* Extension;
    const char* MessagePrefix;
};

const TFormat Formats[] = {
    {"png", "PNG: "}, {"jpg", "JPEG: "}, {"tif", "TIFF: "}, {"webp", "WebP: "}};

class CodecFailureTest : public ::testing::Test {
protected:
    void SetUp() override { SquarePicture(120, 80).SaveToFile(Dir / "in.bmp"); }

    TScratch Dir;
};

TEST_F(CodecFailureTest, ADamagedPictureIsReportedAsInProcess) {
    for (const TFormat& format : Formats) {
        const std::string whole = Dir / (std::string("edges.") + format.Extension);
        ASSERT_EQ(RunTool({"-q", Dir / "in.bmp", whole}).Status, 0) << format.Extension;
        const std::string bytes = ReadText(whole);
        std::string garbled = bytes;
        for (std::size_t i = 16; i < garbled.size(); ++i) {
            garbled[i] = static_cast<char>(garbled[i] ^ 0x5a);
        }
        const std::pair<const char*, std::string> damaged[] = {
            {"cut", bytes.substr(0, bytes.size() / 2)},
            {"garbled", garbled},
        };
        for (const auto& [name, content] : damaged) {
            const std::string input = Dir / (std::string(name) + "." + format.Extension);
            WriteText(input, content);
            const TRun run = TToolProcess({input, Dir / "out.bmp"}).Wait();
            const std::string what = std::string(name) + " " + format.Extension;
            EXPECT_EQ(run.Status, 1) << what;
            EXPECT_TRUE(run.Err.starts_with("canny-edge: " + input + ": " + format.MessagePrefix))
                << what << ": " << run.Err;
            EXPECT_EQ(run.Err, RunTool({input, Dir / "out.bmp"}).Err) << what;
            EXPECT_FALSE(std::filesystem::exists(Dir / "out.bmp")) << what;
        }
    }
}

// A pipe's writing end whose reader has gone, for the tool's standard output.
struct TDeadPipe {
    const char* Name;
    std::function<int(const TScratch&)> Open;
};

// Death by SIGPIPE, whose default action the process starts with, would be
// silent: the tool reports the write error, thrown by its own output inside
// the codec library's callback and thrown again once the library returns.
TEST_F(CodecFailureTest, APipeWithoutAReaderIsAWriteError) {
    const TDeadPipe pipes[] = {
        {"a pipe",
         [](const TScratch&) {
             int ends[2] = {-1, -1};
             if (::pipe2(ends, O_CLOEXEC) == 0) {
                 ::close(ends[0]);
             }
             return ends[1];
         }},
        {"a FIFO",
         [](const TScratch& dir) {
             const std::string path = dir / "fifo";
             ::unlink(path.c_str());
             if (::mkfifo(path.c_str(), 0600) != 0) {
                 return -1;
             }
             // Opened for reading first, so that opening it for writing does
             // not wait; then the reader goes.
             const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
             ::close(reader);
             return writer;
         }},
    };
    for (const TDeadPipe& pipe : pipes) {
        for (const TFormat& format : Formats) {
            const int output = pipe.Open(Dir);
            ASSERT_GE(output, 0) << pipe.Name;
            TToolProcess tool({std::string("--format=") + format.Extension, Dir / "in.bmp", "-"},
                              output);
            ::close(output);
            const TRun run = tool.Wait();
            EXPECT_EQ(run.Status, 1) << pipe.Name << ", " << format.Extension;
            EXPECT_EQ(run.Err, "canny-edge: -: Stream write error (Broken pipe)\n")
                << pipe.Name << ", " << format.Extension;
        }
    }
}

} // namespace
