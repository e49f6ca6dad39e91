// Reads one picture, from a file or from standard input ("-"), and prints its
// size, or the refusal and exit status 1, then its peak memory as the kernel
// counts it: the child process whose memory and time the bound tests
// measure. Given a count of rows, it reads the picture by its row reader,
// that many rows at a time, as the streaming pass does, instead of whole. The peak is this
// program's own (VmHWM, since exec): the peak that wait4 reports for a child includes what its
// parent held when it forked.

#include "PictureFile.h"
#include "PictureInput.h"
#include "RowStreams.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// "VmHWM:  1234 kB" of /proc/self/status, in kilobytes; 0 if not found.
long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmHWM:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
    }
    return 0;
}

// Every row of the picture, chunk rows at a time into one buffer.
void ReadRows(Formats::TPictureInput& input, int chunk) {
    const std::unique_ptr<Formats::TRowReader> rows = Formats::OpenRowReader(input);
    const std::size_t pixelBytes = rows->Pixels() == Formats::TRowPixels::Grey ? 1 : 3;
    const auto pitch = static_cast<std::ptrdiff_t>(pixelBytes * std::size_t(rows->Width()));
    std::vector<std::uint8_t> buffer(std::size_t(pitch) * std::size_t(chunk));
    for (int y = 0; y < rows->Height(); y += chunk) {
        rows->Read(buffer.data(), pitch, std::min(chunk, rows->Height() - y));
    }
    std::printf("%d x %d\n", rows->Width(), rows->Height());
}

int Read(const std::string& name, int chunk) {
    try {
        if (chunk > 0) {
            std::optional<Formats::TPictureInput> input;
            if (name == "-") {
                input.emplace(::dup(STDIN_FILENO), name);
            } else {
                input.emplace(name);
            }
            ReadRows(*input, chunk);
            return 0;
        }
        TBitmap picture;
        if (name == "-") {
            Formats::TPictureInput input(::dup(STDIN_FILENO), name);
            picture = Formats::ReadPicture(input);
        } else {
            picture = Formats::ReadPicture(name);
        }
        std::printf("%d x %d\n", picture.Width(), picture.Height());
        return 0;
    } catch (const Exception& error) {
        std::printf("%s\n", error.Message().c_str());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s FILE|- [ROWS]\n", argv[0]);
        return 2;
    }
    const int status = Read(argv[1], argc == 3 ? std::atoi(argv[2]) : 0);
    std::printf("peak %ld kB\n", PeakKilobytes());
    return status;
}
