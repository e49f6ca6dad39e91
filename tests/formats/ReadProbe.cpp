// Reads one picture, from a file or from standard input ("-"), and prints its
// size, or the refusal and exit status 1, then its peak memory as the kernel
// counts it: the child process whose memory and time the bound tests
// measure. The peak is this program's own (VmHWM, since exec): the peak that
// wait4 reports for a child includes what its parent held when it forked.

#include "PictureFile.h"
#include "PictureInput.h"
#include "SysUtils.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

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

int Read(const std::string& name) {
    try {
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE|-\n", argv[0]);
        return 2;
    }
    const int status = Read(argv[1]);
    std::printf("peak %ld kB\n", PeakKilobytes());
    return status;
}
