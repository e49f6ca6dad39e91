/*
 * Makes test pictures and files, and runs an edge map through the tool, the C++ library or the
 * Python package so that the results can be compared in one form. EdgeMapThrough picks the route:
 * the tool runs inside the test through RunTool, the library's exceptions are turned into an error
 * number, and Python runs as a TToolProcess whose standard error is turned into the same kind of
 * number. A TToolProcess is started by its constructor, read and reaped by Wait, and killed by its
 * destructor if Wait has not been called.
 */
#include "ToolFixture.h"

#include "CannyEdgeTool.h"
#include "DetectEdges.h"
#include "FormatWriters.h"
#include "MemoryStream.h"

#include <algorithm>
#include <cannyedge/CannyEdge.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TScratch::TScratch() {
    // mkdtemp replaces the six X's in place, so it needs a writable string, and Root is taken from
    // it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "canny-tool-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    Root = pattern;
}

TScratch::~TScratch() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(Root, ignored);
}

std::vector<std::string> TScratch::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(Root)) {
        names.push_back(entry.path().lexically_relative(Root).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string TiffPagesOf(const std::vector<TBitmap>& pictures) {
    TMemoryStream stream;
    Formats::TTiffMapPages pages(stream);
    for (const TBitmap& picture : pictures) {
        pages.AddPage(picture);
    }
    // The pages are finished before the stream is read, so the text returned is that of the
    // completed TIFF.
    pages.Finish();
    return stream.Text();
}

TBitmap SquarePicture(int width, int height) {
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // The bounds are strict on both sides: for a width of 40, x runs from 11 to 29. A very
            // small picture may have no square at all: with a width of 4, only x = 2 is inside.
            const bool inside =
                x > width / 4 && x < width * 3 / 4 && y > height / 4 && y < height * 3 / 4;
            row[3 * x] = inside ? 200 : 20;
            row[3 * x + 1] = inside ? 180 : 30;
            row[3 * x + 2] = inside ? 160 : 40;
        }
    }
    return bitmap;
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
    // The sizes are compared first because the loop reads b's rows by a's width and height. Only
    // three bytes a pixel are compared, so padding at the end of a row does not count.
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    for (int y = 0; y < a.Height(); ++y) {
        if (!std::equal(a.ScanLine(y), a.ScanLine(y) + 3 * a.Width(), b.ScanLine(y))) {
            return false;
        }
    }
    return true;
}

std::string EdgeFileOf(const TBitmap& picture) {
    const std::vector<std::uint8_t> bytes = DetectEdges(picture).SaveToBuffer();
    return {bytes.begin(), bytes.end()};
}

void WriteText(const std::string& path, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the file can be read as
    // soon as the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, just as an empty file does.
    return {std::istreambuf_iterator<char>(in), {}};
}

TRun RunTool(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunCannyEdge("canny-edge", args, out, err, false);
    return {status, out.str(), err.str()};
}

namespace {

void MakePipe(int ends[2]) {
    // Close-on-exec keeps the pipe's own descriptors out of started programs; the child gets only
    // the copies that dup2 makes, which stay open across exec.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
}

} // namespace

TToolProcess::TToolProcess(const std::vector<std::string>& args, int standardOutput,
                           int standardInput, unsigned memoryLimitMiB,
                           std::vector<std::string> command) {
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (standardOutput < 0) {
        MakePipe(out);
        standardOutput = out[1];
    }
    MakePipe(err);

    std::vector<std::string> argv{CANNY_EDGE_PROGRAM};
    if (!command.empty()) {
        argv = std::move(command);
    } else if (memoryLimitMiB > 0) {
        // The shell takes the program as $0 and the limit as $1, drops the limit with shift, and
        // execs the program with the arguments that are left, so Child is the tool's own process.
        // ulimit -v counts in KiB: 512 MiB becomes 524288. The product is widened first, as a
        // 32-bit one would wrap at 4194304 MiB. A given command takes precedence, and then no
        // limit is set.
        argv = {"/bin/sh", "-c", "ulimit -v \"$1\" && shift && exec \"$0\" \"$@\"",
                CANNY_EDGE_PROGRAM, std::to_string(std::size_t{memoryLimitMiB} * 1024)};
    }
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // These pointers lead into argv's strings, so argv must not change from here until posix_spawn
    // has returned. The list ends with a null pointer, as exec requires.
    for (std::string& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, standardOutput, STDOUT_FILENO);
    if (standardInput >= 0) {
        posix_spawn_file_actions_adddup2(&files, standardInput, STDIN_FILENO);
    }
    posix_spawn_file_actions_adddup2(&files, err[1], STDERR_FILENO);
    // Whatever the test runner set, the program starts as from a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    // The set was copied into the mask while still empty, so nothing is blocked; it is now filled
    // for a second use. A signal that is ignored stays ignored across exec unless it is reset like
    // this.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&signals, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int failed =
        ::posix_spawn(&Child, pointers[0], &files, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);

    // The parent must give up its write ends, or reading would never reach the end of the output
    // after the child exits. A descriptor passed in by the caller is not closed, as out then still
    // holds -1.
    if (out[1] >= 0) {
        ::close(out[1]);
    }
    ::close(err[1]);
    OutPipe = out[0];
    ErrPipe = err[0];
    if (failed != 0) {
        Child = -1;
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

TToolProcess::~TToolProcess() {
    // The test matters: kill with a pid of -1 would signal every process it may reach. Waiting
    // after the kill leaves no zombie.
    if (Child > 0) {
        ::kill(Child, SIGKILL);
        ::waitpid(Child, nullptr, 0);
    }
    for (const int pipe : {OutPipe, ErrPipe}) {
        if (pipe >= 0) {
            ::close(pipe);
        }
    }
}

bool TToolProcess::Ended() const {
    siginfo_t info{};
    // WNOWAIT leaves the status to be collected by Wait. With WNOHANG, waitid also returns 0 when
    // nothing has ended, so the zeroed si_pid tells the two cases apart.
    return ::waitid(P_PID, static_cast<id_t>(Child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == Child;
}

// Call this once: it reaps the child and clears Child. Both pipes are read together, because a
// child blocked on a full pipe would never finish writing to the other.
TRun TToolProcess::Wait() {
    TRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::vector<pollfd> open;
    for (const int pipe : {OutPipe, ErrPipe}) {
        if (pipe >= 0) {
            open.push_back({pipe, POLLIN, 0});
        }
    }
    while (!open.empty()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "canny-edge did not end";
            ::kill(Child, SIGKILL);
            break;
        }
        // The one-second limit brings the loop back to the deadline check even when the child is
        // silent.
        if (::poll(open.data(), open.size(), 1000) <= 0) {
            continue;
        }
        for (auto it = open.begin(); it != open.end();) {
            char buffer[65536];
            const ssize_t got = it->revents != 0 ? ::read(it->fd, buffer, sizeof buffer) : -1;
            if (got > 0) {
                (it->fd == OutPipe ? run.Out : run.Err).append(buffer, static_cast<size_t>(got));
            }
            // A pipe is dropped at its end (0) or on a real read error. It is kept after data,
            // after an interrupted read, and when poll reported nothing for it, where got is -1
            // without any read.
            it = got == 0 || (got < 0 && it->revents != 0 && errno != EINTR) ? open.erase(it)
                                                                             : it + 1;
        }
    }
    int status = 0;
    ::waitpid(Child, &status, 0);
    // Once reaped, the pid may be given to another process, so the destructor must not signal it.
    Child = -1;
    // A child ended by SIGKILL, signal 9, gives 137.
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::string NameOf(TFrontEnd frontEnd) {
    switch (frontEnd) {
    case TFrontEnd::Tool:
        return "Tool";
    case TFrontEnd::Library:
        return "Library";
    case TFrontEnd::Python:
        break;
    }
    return "Python";
}

bool Built(TFrontEnd frontEnd) {
    return frontEnd != TFrontEnd::Python || std::string(CANNY_PYTHON_PACKAGE_DIR) != "";
}

namespace {

// What the Python front end runs: the package's folder, the way (arrays or
// file), input and output follow. It says on standard error how it failed.
constexpr const char* PythonEdgeMap = R"(import sys
sys.path.insert(0, sys.argv[1])
import cannyedge
way, source, target = sys.argv[2:]
try:
    if way == "arrays":
        cannyedge.write(target, cannyedge.detect(cannyedge.read(source)))
    else:
        cannyedge.detect_file(source, target)
except OSError as error:
    sys.exit("errno %d" % error.errno)
except cannyedge.FormatError:
    sys.exit("format")
)";

TFrontEndRun ThroughLibrary(TWay way, const std::string& input, const std::string& output) {
    TFrontEndRun result;
    try {
        if (way == TWay::Arrays) {
            const cannyedge::Image picture = cannyedge::ReadImage(input);
            cannyedge::WriteImage(output, cannyedge::DetectEdges(picture.View()).View());
        } else {
            cannyedge::WriteEdgeMap(input, output);
        }
    } catch (const cannyedge::FileError& error) {
        // The system's error number is kept, so it can be compared with the errno that Python
        // reports.
        result.Error = error.Reason().value();
        result.Run.Err = error.what();
    } catch (const cannyedge::FormatError& error) {
        result.Error = FormatFailure;
        result.Run.Err = error.what();
    }
    result.Run.Status = result.Error == 0 ? 0 : 1;
    return result;
}

TFrontEndRun ThroughPython(TWay way, const std::string& input, const std::string& output) {
    TFrontEndRun result;
    result.Run =
        TToolProcess({}, -1, -1, 0,
                     {CANNY_PYTHON_EXECUTABLE, "-c", PythonEdgeMap, CANNY_PYTHON_PACKAGE_DIR,
                      way == TWay::Arrays ? "arrays" : "file", input, output})
            .Wait();
    // sys.exit with a string prints it and a newline on standard error and exits with status 1. So
    // "errno 2" gives 2 from the text after its first six characters, and "format" is compared
    // with its newline. Any other failure, such as an uncaught exception, fails the test.
    const std::string& err = result.Run.Err;
    if (err.starts_with("errno ")) {
        result.Error = std::stoi(err.substr(6));
    } else if (err == "format\n") {
        result.Error = FormatFailure;
    } else if (result.Run.Status != 0) {
        ADD_FAILURE() << "Python failed: " << err;
    }
    return result;
}

} // namespace

TFrontEndRun EdgeMapThrough(TFrontEnd frontEnd, const std::string& input, const std::string& output,
                            TWay way) {
    switch (frontEnd) {
    case TFrontEnd::Tool:
        // The tool ignores way, and its failures show in Run.Status and Run.Err while Error stays
        // 0.
        return {RunTool({input, output}), 0};
    case TFrontEnd::Library:
        return ThroughLibrary(way, input, output);
    case TFrontEnd::Python:
        break;
    }
    return ThroughPython(way, input, output);
}
