// Reads one picture, from a file or from standard input ("-"), and prints its
// size, or the refusal and exit status 1: the child process whose memory and
// time the bound tests measure.

#include "PictureFile.h"
#include "PictureInput.h"
#include "SysUtils.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE|-\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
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
