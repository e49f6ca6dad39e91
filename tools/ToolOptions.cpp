/*
 * Turns the argument words into a TToolOptions, names the outputs of a batch and holds the help
 * text. ParseToolOptions lets getopt_long sort options from files, passes each value to a small
 * parser that checks its range, and then checks what can be judged only once every option is
 * known. Whatever is wrong with the command line is thrown as std::invalid_argument, its text
 * ready to show to the user. In a batch the format may stay unset, and BatchOutputFor then settles
 * it for each file.
 */
#include "ToolOptions.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <getopt.h>
#include <stdexcept>
#include <string>

namespace {

// Accepts 1 to 1024. from_chars skips no blanks, takes no sign for an unsigned type and stops at
// the first character that does not fit, so the whole text counts as a number only if end reaches
// its end: "8" gives 8, while "8x", " 8", "-8" and "" are refused. ParseThreads never returns 0,
// which leaves 0 free to mean that the option was not given.
unsigned ParseThreads(const std::string& text) {
    unsigned threads = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
    if (error != std::errc() || end != text.data() + text.size() || threads == 0 ||
        threads > 1024) {
        throw std::invalid_argument("invalid number of threads: '" + text + "'");
    }
    return threads;
}

// Read in the same way as the threads, but up to 256. That is also the size of the table of
// temporary names, which needs one place for each file being written, so raising this limit means
// raising MaxTemporaryNames too.
unsigned ParseJobs(const std::string& text) {
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs == 0 || jobs > 256) {
        throw std::invalid_argument("invalid number of jobs: '" + text + "'");
    }
    return jobs;
}

std::uint64_t ParseMaxPixels(const std::string& text) {
    std::uint64_t pixels = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pixels);
    // There is no upper limit but the type's: a number that does not fit in 64 bits sets error and
    // is refused, not wrapped round.
    if (error != std::errc() || end != text.data() + text.size() || pixels == 0) {
        throw std::invalid_argument("invalid number of pixels: '" + text + "'");
    }
    return pixels;
}

Formats::TPictureFormat ParseFormat(const std::string& name) {
    const auto format = Formats::FormatFromName(name);
    if (!format) {
        throw std::invalid_argument("unknown format '" + name + "' (" +
                                    Formats::WrittenFormatNames() + ")");
    }
    return *format;
}

// The type is signed, so "-5" is read as a number and refused by the test below 0, while 0 itself
// is accepted. The option's name serves only the message. Whether low and high agree is left to
// ParseToolOptions, because either may come first.
int ParseThreshold(const std::string& option, const std::string& text) {
    int threshold = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threshold);
    if (error != std::errc() || end != text.data() + text.size() || threshold < 0) {
        throw std::invalid_argument("invalid " + option + " threshold: '" + text + "'");
    }
    return threshold;
}

// The long options, each with the short one it stands for (or a code of its
// own above any character).
enum : int {
    // Starting at 256 keeps these codes clear of the short options' letters, which the same switch
    // handles.
    OptionFormat = 256,
    OptionLow,
    OptionHigh,
    OptionThreads,
    OptionMaxPixels,
    OptionVersion
};

// The null third field makes getopt_long return the last one, so a long option with a letter there
// ends in the same case as its short form. The row of zeros marks the end of the table and must
// stay last.
constexpr option LongOptions[] = {
    {"output-dir", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, OptionFormat},
    {"jobs", required_argument, nullptr, 'j'},
    {"threads", required_argument, nullptr, OptionThreads},
    {"low", required_argument, nullptr, OptionLow},
    {"high", required_argument, nullptr, OptionHigh},
    {"max-pixels", required_argument, nullptr, OptionMaxPixels},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OptionVersion},
    {nullptr, 0, nullptr, 0},
};

} // namespace

TToolOptions ParseToolOptions(const std::vector<std::string>& args) {
    // getopt_long, so that long options may be abbreviated and options and
    // files mixed as in other GNU tools. It keeps its place in globals, so
    // each parse starts it afresh (optind = 0) and it prints nothing itself.
    std::vector<std::string> words{"canny-edge"};
    // The parser skips the first word as the program's name, so the arguments start at index 1.
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // These pointers lead into the strings of words, which must not grow or change from here
        // on. getopt_long reorders the pointers, not the strings.
        argv.push_back(word.data());
    }
    // Ends the list with a null pointer, as main's argv does. It is not counted in argc, and the
    // list of files below stops short of it.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    // As the parser's state is global, two parses must not run at the same time.
    optind = 0;
    opterr = 0;

    TToolOptions options;
    bool batch = false;
    for (;;) {
        // The leading colon makes a missing value come back as ':' and not as '?', so the two
        // mistakes get different messages.
        const int option = ::getopt_long(argc, argv.data(), ":o:j:qh", LongOptions, nullptr);
        if (option == -1) {
            break;
        }
        // The word the option came in, as the user wrote it.
        const std::string word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        switch (option) {
        case 'h':
            // Returns at once, so nothing after this word is checked: "--help -j 0" shows the
            // help, while "-j 0 --help" fails on the number first.
            options.Mode = TToolOptions::TMode::Help;
            return options;
        case OptionVersion:
            options.Mode = TToolOptions::TMode::Version;
            return options;
        case 'o':
            options.OutputDir = optarg;
            // Kept apart from OutputDir so that an empty name, as in --output-dir=, still counts
            // as a batch and is refused below. If -o is repeated, the last folder holds.
            batch = true;
            break;
        case OptionFormat:
            options.Format = ParseFormat(optarg);
            break;
        case 'q':
            options.Quiet = true;
            break;
        case 'j':
            options.Jobs = ParseJobs(optarg);
            break;
        case OptionThreads:
            options.Threads = ParseThreads(optarg);
            break;
        case OptionLow:
            options.Thresholds.Lower = ParseThreshold("low", optarg);
            break;
        case OptionHigh:
            options.Thresholds.Upper = ParseThreshold("high", optarg);
            break;
        case OptionMaxPixels:
            options.Limits = Formats::TReadLimits::All(ParseMaxPixels(optarg));
            break;
        case ':':
            throw std::invalid_argument("option '" + word + "' needs a value");
        default:
            // For an unknown short option optopt holds its letter, which is quoted alone because
            // it may sit inside a group such as -qx. For a long name that matches nothing, or
            // several, optopt is 0 and the word is quoted up to its '=': "--h=3", which could be
            // help or high, is shown as '--h'.
            throw std::invalid_argument(
                (optopt != 0 ? "unknown option '-" + std::string(1, static_cast<char>(optopt))
                             : "unknown or ambiguous option '" + word.substr(0, word.find('='))) +
                "'");
        }
    }
    // Files, in their order, once getopt_long has moved them behind the options.
    std::vector<std::string> files(argv.begin() + optind, argv.end() - 1);
    // Checked after the loop because the two options may come in either order, or one alone:
    // "--low 80" is refused against the default high of 60. Equal values pass.
    if (options.Thresholds.Lower > options.Thresholds.Upper) {
        throw std::invalid_argument(
            "the low threshold " + std::to_string(options.Thresholds.Lower) +
            " is above the high threshold " + std::to_string(options.Thresholds.Upper));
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
        // One '-' refuses the whole batch before any file is touched.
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
    // Without -o there must be exactly one input and one output, so a third file is an error and
    // never silently ignored.
    if (files.size() != 2) {
        throw std::invalid_argument(files.size() < 2 ? "expected an input and an output file"
                                                     : "too many arguments (use -o DIR for "
                                                       "several files)");
    }
    options.Mode = TToolOptions::TMode::Single;
    options.Inputs = {files[0]};
    options.Output = files[1];
    // A format given by --format wins over the output's extension. After this block Format is
    // always set, which RunCannyEdge relies on when it dereferences it. The name '-' goes through
    // the same lookup as any other.
    if (!options.Format) {
        options.Format = Formats::FormatFromFileName(options.Output);
        if (!options.Format) {
            throw std::invalid_argument("'" + options.Output +
                                        "': the extension names no format that is written (" +
                                        Formats::WrittenFormatNames() + "; or use --format)");
        }
    }
    return options;
}

TBatchOutput BatchOutputFor(const TToolOptions& options, const std::string& input) {
    // Only the last part of the input's path is kept, so inputs from different folders can end up
    // with one output name; TBatch::OutputFor looks for that.
    const std::filesystem::path name = std::filesystem::path(input).filename();
    const std::filesystem::path folder(options.OutputDir);
    if (options.Format) {
        // stem drops only the last extension, so scan.v2.png becomes scan.v2 before the chosen
        // format's own extension is added.
        return {(folder / name.stem()).string() + Formats::FormatExtension(*options.Format),
                *options.Format};
    }
    // Without --format the name is kept as it is when it already tells a format that can be
    // written: with -o out, in/cat.png goes to out/cat.png.
    if (const auto format = Formats::FormatFromFileName(name.string())) {
        return {(folder / name).string(), *format};
    }
    // An extension that names no written format is replaced, so in/cat.gif goes to out/cat.bmp.
    // The name and the format returned must agree, as the caller passes both on to be written.
    return {(folder / name.stem()).string() + ".bmp", Formats::TPictureFormat::Bmp};
}

// The defaults, limits, format names and exit statuses are plain text here, not taken from the
// code that applies them, so a change to one of those has to be made here as well.
std::string ToolUsage(const std::string& programName) {
    return "Usage: " + programName +
           " [OPTION]... INPUT OUTPUT\n"
           "  or:  " +
           programName +
           " [OPTION]... -o DIR FILE...\n"
           "Finds the edges in pictures and writes each edge map: white pixels on the\n"
           "edges, black elsewhere, the size of the input.\n"
           "\n"
           "  -o, --output-dir DIR  write the edge map of every FILE into DIR (also -oDIR),\n"
           "                        same base name, the extension of the output format\n"
           "      --format FMT      write FMT whatever the output's name: bmp, png, jpg,\n"
           "                        tif, webp, pbm, pgm or ppm\n"
           "  -j, --jobs N          process up to N files at once (with -o; default 1)\n"
           "      --threads N       run each picture's pass on N threads (default: the\n"
           "                        machine's cores, shared between the files in flight)\n"
           "      --low N           trace edges on through gradient magnitudes above N\n"
           "                        (default 30)\n"
           "      --high N          start tracing an edge at magnitudes above N (default 60;\n"
           "                        0 <= low <= high). Magnitudes run from 0 to about\n"
           "                        1442.5, the scale of OpenCV's Canny with the L2 gradient\n"
           "      --max-pixels N    read no picture of more than N pixels (width x height),\n"
           "                        in any format; default 2^28 (268435456) for pictures\n"
           "                        read whole, which are held at 3 bytes a pixel and never\n"
           "                        above that, and 2^34 (17179869184) for those read a few\n"
           "                        rows at a time: their memory stays the same at any size,\n"
           "                        and 2^34 pixels take some minutes to decode\n"
           "  -q, --quiet           print no progress and no summary line\n"
           "  -h, --help            show this help and exit\n"
           "      --version         show the version and exit\n"
           "\n"
           "Formats read, told by the content, not the name: BMP, PNG (1 to 16 bits,\n"
           "grey, palette, alpha, interlaced), JPEG (baseline, progressive, grey, CMYK),\n"
           "TIFF (none, LZW, Deflate, PackBits; strips and tiles), WebP (lossy and\n"
           "lossless), PBM, PGM and PPM (binary and plain), PAM. Grey becomes R = G = B,\n"
           "alpha is dropped, 16-bit samples are scaled as round(v * 255 / 65535). A\n"
           "JPEG's EXIF orientation is applied, as OpenCV's imread does by default.\n"
           "\n"
           "Formats written, chosen by --format or the output's extension: BMP (24-bit;\n"
           "also for a name without an extension), PNG (1-bit grey), TIFF (1-bit,\n"
           "Deflate), WebP (lossless), PBM, PGM, PPM (binary), JPEG (grey, quality 95).\n"
           "Any other extension is refused. In a batch without --format each output\n"
           "keeps its input's name, and its format where the extension names one.\n"
           "\n"
           "INPUT may be '-', standard input (but not a terminal, and not with -o). A\n"
           "FIFO, pipe or device is read as it comes, and no input is read past the\n"
           "picture its headers declare. An input may hold many PNM, PAM, BMP or PNG\n"
           "pictures one after another (ffmpeg's image2pipe, netpbm): each gets its map,\n"
           "in order, a whole file of the output format written as soon as it is done.\n"
           "If the input ends inside one, the maps before it are kept and it is an error.\n"
           "Each page of a multi-page TIFF gets its map too; maps written as TIFF are\n"
           "the pages of one file.\n"
           "OUTPUT may be '-', standard output (but not a terminal). An existing output\n"
           "file is replaced as a whole, through symbolic links, keeping its permissions;\n"
           "a device, FIFO or socket is written directly. An input is never overwritten.\n"
           "Long options may be abbreviated to any prefix that names one alone.\n"
           "Exit status: 0 if every file was done, 1 if any failed, 2 on a usage error.\n";
}
