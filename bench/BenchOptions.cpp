/*
 * Turns the benchmark's arguments into a TBenchOptions in one pass from left to right, then fills
 * in what depends on the whole line. Sizes stay text until the loop ends, so a later --sizes
 * replaces an earlier one or the default, while thread counts and files add up. Numbers go through
 * ParseCount, which refuses zero and trailing characters. The picture names come from
 * BenchPictures, both for the default choice and for the help text.
 */
#include "BenchOptions.h"

#include "BenchPictures.h"

#include <sstream>
#include <stdexcept>

namespace {

// Empty items are dropped, so "1,,6," gives "1" and "6", and a list of commas alone gives no
// items.
std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> items;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty())
            items.push_back(item);
    }
    return items;
}

// stoi stops at the first character that is no digit, so the count of characters used is compared
// with the length: "12k" reads as 12 with 2 of 3 used and is refused.
int ParseCount(const std::string& text) {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used != text.size() || value <= 0)
        throw std::invalid_argument("not a positive number: " + text);
    return value;
}

// "1", "6" and "24" are the megapixel sizes at 3:2; anything else is WxH.
TBenchSize ParseSize(const std::string& text) {
    if (text == "1")
        return {1224, 816};
    if (text == "6")
        return {3000, 2000};
    if (text == "24")
        return {6000, 4000};
    // Splits at the first x: "640x480" has it at 3 and gives 640 and 480. In "640x480x2" the
    // second part is "480x2", which ParseCount refuses.
    const auto x = text.find('x');
    if (x == std::string::npos)
        throw std::invalid_argument("size is 1, 6, 24 or WxH: " + text);
    return {ParseCount(text.substr(0, x)), ParseCount(text.substr(x + 1))};
}

} // namespace

TBenchOptions ParseBenchOptions(const std::vector<std::string>& args) {
    TBenchOptions options;
    std::string sizes = "1,6,24";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the argument after the option and moves i onto it, so that the loop goes on behind
        // it. Only options that need a value call this. arg still refers to the option itself, and
        // a value may begin with a dash.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::invalid_argument(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--sizes")
            sizes = value();
        else if (arg == "--pictures")
            options.Pictures = SplitList(value());
        else if (arg == "--repeat")
            options.Repeat = ParseCount(value());
        else if (arg == "--no-stages")
            options.Stages = false;
        else if (arg == "--no-library")
            options.Library = false;
        else if (arg == "--threads") {
            // "all" becomes 0 without going through ParseCount, which would refuse it: "1,all"
            // appends 1 and 0.
            for (const std::string& count : SplitList(value()))
                options.Threads.push_back(count == "all" ? 0 : ParseCount(count));
        } else if (arg == "--write-bmp")
            options.WriteDir = value();
        else if (arg == "--help" || arg == "-h")
            options.Help = true;
        else if (!arg.empty() && arg[0] != '-')
            options.Files.push_back(arg);
        else
            throw std::invalid_argument("unknown argument: " + arg);
    }
    for (const std::string& size : SplitList(sizes))
        options.Sizes.push_back(ParseSize(size));
    // Also reached when --pictures held only commas; no names means every picture.
    if (options.Pictures.empty()) {
        for (const TBenchPicture& picture : BenchPictures())
            options.Pictures.push_back(picture.Name);
    }
    return options;
}

std::string BenchUsage() {
    std::ostringstream text;
    text << "Usage: canny-bench [--sizes 1,6,24|WxH,...] [--pictures NAME,...] [--repeat N]\n"
            "                   [--no-stages] [--no-library] [--threads 1,2,4,all]\n"
            "                   [--write-bmp DIR] [FILE.bmp...]\n"
            "Times the detection pass (best of N runs, processor time of the thread) on\n"
            "generated pictures and, when built with OpenCV, the library pipeline on one\n"
            "thread in the same process: ocv with new output images every run, ocv2 writing\n"
            "into the images of the run before (fewer first-touch page faults).\n"
            "--threads times both at each thread count instead (wall time, best of N; the\n"
            "library with cv::setNumThreads), \"all\" standing for every core, and the\n"
            "pass's parts in wall time unless --no-stages.\n"
            "--write-bmp writes the pictures as BMP files instead, for end-to-end runs.\n"
            "BMP files given instead of the generated pictures are timed in the order given;\n"
            "their \"vs photo\" column compares the time per pixel with the first file's.\n\n"
            "Pictures:\n";
    // Pads names to a common column: one of 5 letters gets 9 spaces. The cap at 13 leaves at least
    // one space after a long name and keeps the unsigned subtraction from wrapping round.
    for (const TBenchPicture& picture : BenchPictures())
        text << "  " << picture.Name
             << std::string(14 - std::min<std::size_t>(13, picture.Name.size()), ' ')
             << picture.Description << '\n';
    return text.str();
}
