// What canny-edge does with every kind of file its input can be, run as a
// process: "-" from a pipe or a file, a FIFO with a writer, endless devices,
// streams that end early or go on past their picture, unreadable input. The
// inputs that have a name go through the library's ReadImage and Python's
// read too, by the same file layer.
#include "ToolFixture.h"
#include "WriteAll.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Address space the tool runs in: the 300 x 200 picture needs far less, and
// reading an endless device whole would need far more. Sanitizers reserve
// terabytes of address space, so there the tool runs without a limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr unsigned MemoryLimitMiB = 0;
#elif defined(CANNY_TOOL_EMULATED)
// Under an emulator the tool's address space holds the emulator's
// translation buffer and stacks too.
constexpr unsigned MemoryLimitMiB = 64 + 512;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
constexpr unsigned MemoryLimitMiB = 0;
#else
constexpr unsigned MemoryLimitMiB = 64;
#endif
#else
constexpr unsigned MemoryLimitMiB = 64;
#endif

// Writes into a descriptor from a thread of its own, then closes it; a
// reader that goes away ends the writing.
class TFeeder {
public:
    TFeeder() = default;
    TFeeder(const TFeeder&) = delete;
    TFeeder& operator=(const TFeeder&) = delete;
    ~TFeeder() {
        if (Thread.joinable()) {
            Thread.join();
        }
    }

    // open() gives the descriptor, in the thread: opening a FIFO for writing
    // waits there for its reader. After bytes, tail is written again and
    // again until the reader goes, when it is not empty.
    void Start(std::function<int()> open, std::string bytes, std::string tail = {}) {
        Thread =
            std::thread([open = std::move(open), bytes = std::move(bytes), tail = std::move(tail)] {
                sigset_t pipeSignal;
                sigemptyset(&pipeSignal);
                sigaddset(&pipeSignal, SIGPIPE);
                pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
                const int descriptor = open();
                bool writing = WriteAll(descriptor, bytes);
                while (writing && !tail.empty()) {
                    writing = WriteAll(descriptor, tail);
                }
                ::close(descriptor);
            });
    }

private:
    static bool WriteAll(int descriptor, const std::string& bytes) {
        return ::WriteAll(descriptor, bytes.data(), bytes.size());
    }

    std::thread Thread;
};

// One input as a case sets it up: the name on the command line and what
// standard input is.
struct TInput {
    std::string Name;
    int StandardInput = -1;
};

struct InputCase {
    std::string Name;
    // Sets the input up in the folder; the file in.bmp is already there.
    std::function<TInput(TScratch&, const std::string& file, TFeeder&)> Make;
    int Status;
    // The message, "DIR/" standing for the folder's path and a slash.
    std::string Err;
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.Name;
}

int Pipe(TFeeder& feeder, std::string bytes, std::string tail = {}) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    feeder.Start([writer = ends[1]] { return writer; }, std::move(bytes), std::move(tail));
    return ends[0];
}

// A device like the system's, in the folder; nothing where it cannot be made.
std::optional<std::string> Device(TScratch& dir, const std::string& name, unsigned minorNumber) {
    if (::mknod((dir / name).c_str(), S_IFCHR | 0600, ::makedev(1, minorNumber)) != 0) {
        return std::nullopt;
    }
    return dir / name;
}

TInput DeviceOrSkip(TScratch& dir, const std::string& name, unsigned minorNumber) {
    const std::optional<std::string> path = Device(dir, name, minorNumber);
    return {path.value_or(""), -1};
}

const std::vector<InputCase> InputCases{
    {"StandardInputFromAPipe",
     [](TScratch&, const std::string& file, TFeeder& feeder) {
         return TInput{"-", Pipe(feeder, file)};
     },
     0, ""},
    {"StandardInputFromAFile",
     [](TScratch& dir, const std::string&, TFeeder&) {
         return TInput{"-", ::open((dir / "in.bmp").c_str(), O_RDONLY | O_CLOEXEC)};
     },
     0, ""},
    {"FifoWithAWriter",
     [](TScratch& dir, const std::string& file, TFeeder& feeder) {
         const std::string path = dir / "fifo.bmp";
         ::mkfifo(path.c_str(), 0600);
         feeder.Start([path] { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC); }, file);
         return TInput{path, -1};
     },
     0, ""},
    {"StandardInputGoingOnPastItsPictureIsReadOnlyToItsEnd",
     [](TScratch&, const std::string& file, TFeeder& feeder) {
         return TInput{"-", Pipe(feeder, file, std::string(65536, '\0'))};
     },
     0, ""},
    {"ZeroDevice",
     [](TScratch& dir, const std::string&, TFeeder&) { return DeviceOrSkip(dir, "zero.bmp", 5); },
     1, "canny-edge: DIR/zero.bmp: Unknown picture format\n"},
    {"RandomDevice",
     [](TScratch& dir, const std::string&, TFeeder&) {
         return DeviceOrSkip(dir, "urandom.bmp", 9);
     },
     1, "canny-edge: DIR/urandom.bmp: Unknown picture format\n"},
    {"LinkToZeroDevice",
     [](TScratch& dir, const std::string&, TFeeder&) {
         if (!Device(dir, "zero", 5)) {
             return TInput{};
         }
         fs::create_symlink(dir / "zero", dir / "zero-link.bmp");
         return TInput{dir / "zero-link.bmp", -1};
     },
     1, "canny-edge: DIR/zero-link.bmp: Unknown picture format\n"},
    {"ZerosOnStandardInput",
     [](TScratch&, const std::string&, TFeeder& feeder) {
         return TInput{"-", Pipe(feeder, {}, std::string(65536, '\0'))};
     },
     1, "canny-edge: -: Unknown picture format\n"},
    {"TruncatedStandardInput",
     [](TScratch&, const std::string& file, TFeeder& feeder) {
         return TInput{"-", Pipe(feeder, file.substr(0, file.size() / 2))};
     },
     1, "canny-edge: -: Stream read error\n"},
    {"EmptyStandardInput",
     [](TScratch&, const std::string&, TFeeder& feeder) {
         return TInput{"-", Pipe(feeder, {})};
     },
     1, "canny-edge: -: Stream read error\n"},
    {"UnreadableStandardInput",
     [](TScratch& dir, const std::string&, TFeeder&) {
         // Open for writing only: reading it fails with EBADF.
         return TInput{"-", ::open((dir / "in.bmp").c_str(), O_WRONLY | O_CLOEXEC)};
     },
     1, "canny-edge: -: Stream read error (Bad file descriptor)\n"},
    {"StandardInputThatIsTheOutput",
     [](TScratch& dir, const std::string&, TFeeder&) {
         WriteText(dir / "out.bmp", "kept");
         return TInput{"-", ::open((dir / "out.bmp").c_str(), O_RDONLY | O_CLOEXEC)};
     },
     1, "canny-edge: DIR/out.bmp: Refusing to write over the input file -\n"},
};

class InputKinds : public testing::TestWithParam<std::tuple<TFrontEnd, InputCase>> {};

TEST_P(InputKinds, BehaveAsAUnixToolsInputs) {
    const auto& [frontEnd, c] = GetParam();
    if (!Built(frontEnd)) {
        GTEST_SKIP() << "built without the Python package";
    }
    TScratch dir;
    const TBitmap picture = SquarePicture(300, 200);
    picture.SaveToFile(dir / "in.bmp");
    const std::string file = ReadText(dir / "in.bmp");
    TFeeder feeder;
    const TInput input = c.Make(dir, file, feeder);
    if (input.Name.empty()) {
        GTEST_SKIP() << "cannot make device nodes here";
    }
    ASSERT_TRUE(frontEnd == TFrontEnd::Tool || input.StandardInput < 0) << "not a named input";
    if (frontEnd != TFrontEnd::Tool) {
        const TFrontEndRun through = EdgeMapThrough(frontEnd, input.Name, dir / "out.bmp");
        // Every named input that fails holds no picture.
        EXPECT_EQ(through.Error, c.Status == 0 ? 0 : FormatFailure) << through.Run.Err;
        EXPECT_EQ(fs::exists(dir / "out.bmp"), c.Status == 0);
        if (c.Status == 0) {
            EXPECT_TRUE(ReadText(dir / "out.bmp") == EdgeFileOf(picture));
        }
        return;
    }
    TRun run;
    {
        TToolProcess tool({input.Name, dir / "out.bmp"}, -1, input.StandardInput, MemoryLimitMiB);
        if (input.StandardInput >= 0) {
            ::close(input.StandardInput);
        }
        run = tool.Wait();
    }
    std::string err = c.Err;
    for (std::size_t at; (at = err.find("DIR/")) != std::string::npos;) {
        err.replace(at, 4, (dir.Root / "").string());
    }
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(run.Err, err);
    if (c.Status == 0) {
        EXPECT_TRUE(ReadText(dir / "out.bmp") == EdgeFileOf(picture));
    } else if (c.Name != "StandardInputThatIsTheOutput") {
        EXPECT_FALSE(fs::exists(dir / "out.bmp"));
    } else {
        EXPECT_EQ(ReadText(dir / "out.bmp"), "kept");
    }
}

// Standard input is the tool's alone; the other front ends read the rest.
std::vector<InputCase> NamedInputCases() {
    std::vector<InputCase> named;
    std::copy_if(
        InputCases.begin(), InputCases.end(), std::back_inserter(named),
        [](const InputCase& c) { return c.Name.find("StandardInput") == std::string::npos; });
    return named;
}

std::string CaseName(const testing::TestParamInfo<std::tuple<TFrontEnd, InputCase>>& info) {
    return NameOf(std::get<0>(info.param)) + "_" + std::get<1>(info.param).Name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputKinds,
                         testing::Combine(testing::Values(TFrontEnd::Tool),
                                          testing::ValuesIn(InputCases)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(NamedInputs, InputKinds,
                         testing::Combine(testing::Values(TFrontEnd::Library, TFrontEnd::Python),
                                          testing::ValuesIn(NamedInputCases())),
                         CaseName);

TEST(InputTerminal, IsRefusedBeforeAnyWork) {
    int terminal = -1;
    int follower = -1;
    if (::openpty(&terminal, &follower, nullptr, nullptr, nullptr) != 0) {
        GTEST_SKIP() << "no pseudo-terminals here";
    }
    TScratch dir;
    TToolProcess tool({"-", dir / "out.bmp"}, -1, follower);
    ::close(follower);
    const TRun run = tool.Wait();
    ::close(terminal);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, "canny-edge: -: Refusing to read a picture from a terminal\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

} // namespace
