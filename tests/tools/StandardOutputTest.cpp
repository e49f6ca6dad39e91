// canny-edge with "-" as its output, run as a process: standard output is a
// pipe, a pipe nobody reads, a terminal, or the input itself.
#include "ToolFixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace {

class StandardOutputTest : public ::testing::Test {
protected:
    void SetUp() override { Picture.SaveToFile(Dir / "in.bmp"); }

    TScratch Dir;
    const TBitmap Picture = SquarePicture(300, 200);
};

TEST_F(StandardOutputTest, APipeGetsTheWholeFile) {
    TToolProcess tool({Dir / "in.bmp", "-"});
    const TRun run = tool.Wait();
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(run.Out == EdgeFileOf(Picture)) << run.Out.size() << " bytes";
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"in.bmp"});
}

// The reader is gone before the first byte: a write error, not a silent
// death by SIGPIPE, whose default action the process starts with.
TEST_F(StandardOutputTest, APipeWithoutAReaderIsAWriteError) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    TToolProcess tool({Dir / "in.bmp", "-"}, ends[1]);
    ::close(ends[1]);
    const TRun run = tool.Wait();
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "canny-edge: -: Stream write error (Broken pipe)\n");
}

TEST_F(StandardOutputTest, ATerminalIsRefusedBeforeAnyWork) {
    int terminal = -1;
    int follower = -1;
    if (::openpty(&terminal, &follower, nullptr, nullptr, nullptr) != 0) {
        GTEST_SKIP() << "no pseudo-terminals here";
    }
    // An input that does not exist shows that nothing was read first.
    TToolProcess tool({Dir / "missing.bmp", "-"}, follower);
    ::close(follower);
    const TRun run = tool.Wait();
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, "canny-edge: -: Refusing to write a picture to a terminal\n");
    // With its other side closed and nothing written, the terminal reads as
    // an error, not as bytes.
    ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    char byte = 0;
    EXPECT_LT(::read(terminal, &byte, 1), 0) << "something reached the terminal";
    ::close(terminal);
}

// As in "canny-edge in.bmp - >> in.bmp".
TEST_F(StandardOutputTest, TheInputItselfIsRefused) {
    const std::string before = ReadText(Dir / "in.bmp");
    const int input = ::open((Dir / "in.bmp").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(input, 0);
    TToolProcess tool({Dir / "in.bmp", "-"}, input);
    ::close(input);
    const TRun run = tool.Wait();
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err,
              "canny-edge: -: Refusing to write over the input file " + (Dir / "in.bmp") + "\n");
    EXPECT_TRUE(ReadText(Dir / "in.bmp") == before);
}

} // namespace
