// The command line of canny-edge.
#pragma once

#include "Definition.h"
#include "PictureFile.h"

#include <optional>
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
    // --threads: the threads of each picture's pass; 0, unless given, for the
    // machine's cores shared between the files in flight.
    unsigned Threads = 0;
    // --format: the output format whatever the output's name. Without it a
    // single output's extension names the format; a batch keeps each input's
    // name, and its format where the extension names one (BMP otherwise).
    std::optional<Formats::TPictureFormat> Format;
    // -q: no progress and no summary line.
    bool Quiet = false;
    // --low and --high; the defined 30 and 60 unless given.
    Edge::TThresholds Thresholds;
    // --max-pixels N: N for every format; unless given, the readers' own
    // limits, by the way each format is read.
    Formats::TReadLimits Limits;
};

// The format and file name of one output of a batch: the input's base name in
// OutputDir with the chosen format's extension.
struct TBatchOutput {
    std::string Path;
    Formats::TPictureFormat Format;
};
TBatchOutput BatchOutputFor(const TToolOptions& options, const std::string& input);

// Reads the arguments after the program name. Throws std::invalid_argument with
// a message for the user when they make no sense, or when a single output's
// extension names no format that is written (and --format is not given).
TToolOptions ParseToolOptions(const std::vector<std::string>& args);

// The text of --help.
std::string ToolUsage(const std::string& programName);
