// canny-edge: the detection pass from the command line.
#include "CannyEdgeTool.h"
#include "SignalCleanUp.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // A reader that goes away is a write error ("Broken pipe") reported like
    // any other, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    RemoveTemporaryFilesOnSignals();
    const std::string programName =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "canny-edge";
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunCannyEdge(programName, args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
