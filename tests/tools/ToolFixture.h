// What the tool tests share: a private temporary folder, pictures with
// edges, file contents, and canny-edge run in-process or as a process.
#pragma once

#include "Graphics.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// A temporary folder for one test, removed with everything in it.
class TScratch {
public:
    TScratch();
    ~TScratch();
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;

    std::string operator/(const std::string& name) const { return (Root / name).string(); }
    // Every name inside, folders' contents as "folder/name", sorted.
    std::vector<std::string> Names() const;

    std::filesystem::path Root;
};

// A picture with a bright square on a dark ground, so it has edges.
TBitmap SquarePicture(int width, int height);
bool SamePixels(const TBitmap& a, const TBitmap& b);
// The bytes canny-edge writes for picture.
std::string EdgeFileOf(const TBitmap& picture);
// The pictures as the pages of one TIFF, one bit a pixel (which keeps the
// edges of pictures made of flat areas).
std::string TiffPagesOf(const std::vector<TBitmap>& pictures);

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);

// One run of the tool: its exit status as a shell shows it (128 + the signal's
// number when a signal ended it) and what it wrote.
struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// RunCannyEdge in this process, as "canny-edge".
TRun RunTool(const std::vector<std::string>& args);

// The canny-edge program (or command, when given) started as a process with
// default signal actions.
// Its standard error is collected; its standard output goes to
// standardOutput, or is collected when that is -1; its standard input is
// standardInput, or the test's own when that is -1. With a memoryLimitMiB,
// it runs under that limit of address space (a shell sets it, then becomes
// the tool). Killed if still running when this goes.
class TToolProcess {
public:
    explicit TToolProcess(const std::vector<std::string>& args, int standardOutput = -1,
                          int standardInput = -1, unsigned memoryLimitMiB = 0,
                          std::vector<std::string> command = {});
    ~TToolProcess();
    TToolProcess(const TToolProcess&) = delete;
    TToolProcess& operator=(const TToolProcess&) = delete;

    pid_t Pid() const noexcept { return Child; }
    // Whether it has ended (without collecting its status).
    bool Ended() const;
    // Collects its output until it ends and its status. Kills it, and fails
    // the test, when it has not ended within two minutes: a hang.
    TRun Wait();

private:
    pid_t Child = -1;
    int OutPipe = -1;
    int ErrPipe = -1;
};

// The three ways into the library's pass and files: canny-edge (run in this
// process), the C++ library's ReadImage, DetectEdges and WriteImage, and the
// Python package's read, detect and write (run as a process by the Python
// the package was built for).
enum class TFrontEnd { Tool, Library, Python };
std::string NameOf(TFrontEnd frontEnd);

// How an edge map's way through a front end ended: the tool's status and
// messages, and for the others 0 when it succeeded, the errno of a failed
// file, or FormatFailure when the file held no picture.
struct TFrontEndRun {
    TRun Run;
    int Error = 0;
};
inline constexpr int FormatFailure = -1;

// Whether frontEnd was built: Python only with the package.
bool Built(TFrontEnd frontEnd);

// How the library and Python go from file to file: through arrays (ReadImage,
// DetectEdges, WriteImage; read, detect, write), or in one call that never
// writes over its input (WriteEdgeMap; detect_file). The tool has one way.
enum class TWay { Arrays, File };

// Reads the picture at input, detects its edges and writes the edge map to
// output, all through frontEnd, the way given.
TFrontEndRun EdgeMapThrough(TFrontEnd frontEnd, const std::string& input, const std::string& output,
                            TWay way = TWay::Arrays);
