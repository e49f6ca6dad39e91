// The command line of canny-edge.
#pragma once

#include <string>
#include <vector>

struct TToolOptions {
    enum class TMode { Single, Batch, Help, Version };
    TMode Mode = TMode::Help;
    // Single: Inputs[0] -> Output. Batch: every input -> OutputDir/<its name>.
    std::vector<std::string> Inputs;
    std::string Output;
    std::string OutputDir;
    // Files processed at once in batch mode.
    unsigned Jobs = 1;
};

// Reads the arguments after the program name. Throws std::invalid_argument with
// a message for the user when they make no sense.
TToolOptions ParseToolOptions(const std::vector<std::string>& args);

// The text of --help.
std::string ToolUsage(const std::string& programName);
