#include "ToolOptions.h"

#include <charconv>
#include <stdexcept>

namespace {

unsigned ParseJobs(const std::string& text) {
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs == 0 || jobs > 256) {
        throw std::invalid_argument("invalid number of jobs: '" + text + "'");
    }
    return jobs;
}

} // namespace

TToolOptions ParseToolOptions(const std::vector<std::string>& args) {
    TToolOptions options;
    std::vector<std::string> files;
    bool batch = false;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument("option '" + arg + "' needs a value");
            }
            return args[++i];
        };
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "-h" || arg == "--help") {
            options.Mode = TToolOptions::TMode::Help;
            return options;
        } else if (arg == "--version") {
            options.Mode = TToolOptions::TMode::Version;
            return options;
        } else if (arg == "-o" || arg == "--output-dir") {
            options.OutputDir = value();
            batch = true;
        } else if (arg.starts_with("--output-dir=")) {
            options.OutputDir = arg.substr(13);
            batch = true;
        } else if (arg == "-j" || arg == "--jobs") {
            options.Jobs = ParseJobs(value());
        } else if (arg.starts_with("--jobs=")) {
            options.Jobs = ParseJobs(arg.substr(7));
        } else if (arg.starts_with("-j") && arg.size() > 2) {
            options.Jobs = ParseJobs(arg.substr(2));
        } else {
            throw std::invalid_argument("unknown option '" + arg + "'");
        }
    }
    if (batch) {
        if (options.OutputDir.empty()) {
            throw std::invalid_argument("the output folder name is empty");
        }
        if (options.OutputDir == "-") {
            throw std::invalid_argument("standard output ('-') takes one picture, not a folder");
        }
        if (files.empty()) {
            throw std::invalid_argument("no input files");
        }
        for (const std::string& file : files) {
            if (file == "-") {
                throw std::invalid_argument("standard input ('-') has no name to write its edge "
                                            "map under in a folder (name a file '-' as './-')");
            }
        }
        options.Mode = TToolOptions::TMode::Batch;
        options.Inputs = std::move(files);
        return options;
    }
    if (files.size() != 2) {
        throw std::invalid_argument(files.size() < 2 ? "expected an input and an output file"
                                                     : "too many arguments (use -o DIR for "
                                                       "several files)");
    }
    options.Mode = TToolOptions::TMode::Single;
    options.Inputs = {files[0]};
    options.Output = files[1];
    return options;
}

std::string ToolUsage(const std::string& programName) {
    return "Usage: " + programName +
           " [OPTION]... INPUT.bmp OUTPUT.bmp\n"
           "  or:  " +
           programName +
           " [OPTION]... -o DIR FILE...\n"
           "Finds the edges in BMP pictures and writes each edge map as a 24-bit BMP:\n"
           "white pixels on the edges, black elsewhere, the size of the input.\n"
           "\n"
           "  -o, --output-dir DIR  write the edge map of every FILE into DIR, same name\n"
           "  -j, --jobs N          process up to N files at once (with -o; default 1)\n"
           "  -h, --help            show this help and exit\n"
           "      --version         show the version and exit\n"
           "\n"
           "INPUT may be '-', standard input (but not a terminal, and not with -o). A\n"
           "FIFO, pipe or device is read as it comes, and no input is read past the\n"
           "picture its headers declare.\n"
           "OUTPUT may be '-', standard output (but not a terminal). An existing output\n"
           "file is replaced as a whole, through symbolic links, keeping its permissions;\n"
           "a device, FIFO or socket is written directly. An input is never overwritten.\n"
           "Exit status: 0 if every file was done, 1 if any failed, 2 on a usage error.\n";
}
