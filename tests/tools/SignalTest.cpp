// canny-edge, as a process, interrupted by a signal: it ends by that signal
// (status 128 + its number) and leaves no file behind.
#include "ToolFixture.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SignalTest : public ::testing::TestWithParam<int> {};

std::string SignalName(const ::testing::TestParamInfo<int>& info) {
    return sigabbrev_np(info.param);
}

// The FIFO's reader never reads, so the tool stops in the middle of writing
// (the map, 3 MB, is larger than the pipe holds once the tool has widened it
// to 1 MiB) until the signal comes.
TEST_P(SignalTest, WhileBlockedWritingIntoAFifo) {
    const int signal = GetParam();
    TScratch dir;
    SquarePicture(1000, 1000).SaveToFile(dir / "in.bmp");
    ASSERT_EQ(::mkfifo((dir / "out.bmp").c_str(), 0600), 0);
    const int reader = ::open((dir / "out.bmp").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    TToolProcess tool({dir / "in.bmp", dir / "out.bmp"});
    int waiting = 0;
    while (::ioctl(reader, FIONREAD, &waiting) == 0 && waiting == 0 && !tool.Ended()) {
        ::usleep(1000);
    }
    ASSERT_GT(waiting, 0) << "the tool ended before writing";
    ::kill(tool.Pid(), signal);
    const TRun run = tool.Wait();
    ::close(reader);

    EXPECT_EQ(run.Status, 128 + signal) << run.Err;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
    EXPECT_TRUE(fs::is_fifo(dir / "out.bmp"));
}

// Whether the tool has a file open in folder other than skip.
bool WritesInto(pid_t pid, const fs::path& folder, const fs::path& skip) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.parent_path() == folder && target != skip) {
            return true;
        }
    }
    return false;
}

// A 36 MB file takes a while to write; the signal is sent as soon as the tool
// has its output open. Should it finish first, the run is tried again, and at
// last the signal goes whenever it comes: no moment may leave a file behind.
TEST_P(SignalTest, WhileWritingALargeFile) {
    const int signal = GetParam();
    TScratch dir;
    const TBitmap picture = SquarePicture(4000, 3000);
    picture.SaveToFile(dir / "in.bmp");
    const std::string expected = EdgeFileOf(picture);

    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
        fs::remove(dir / "out.bmp");
        TToolProcess tool({dir / "in.bmp", dir / "out.bmp"});
        while (attempt < 4 && !tool.Ended() && !WritesInto(tool.Pid(), dir.Root, dir / "in.bmp")) {
        }
        ::kill(tool.Pid(), signal);
        const TRun run = tool.Wait();
        killed = run.Status == 128 + signal;
        EXPECT_TRUE(killed || run.Status == 0) << run.Status << ": " << run.Err;

        const std::vector<std::string> names = dir.Names();
        EXPECT_TRUE(names == std::vector<std::string>{"in.bmp"} ||
                    names == (std::vector<std::string>{"in.bmp", "out.bmp"}))
            << testing::PrintToString(names);
        if (fs::exists(dir / "out.bmp")) {
            EXPECT_TRUE(ReadText(dir / "out.bmp") == expected) << "a partial file";
        }
    }
    EXPECT_TRUE(killed);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL),
                         SignalName);

} // namespace
