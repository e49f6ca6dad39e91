/*
 * Checks how ParseToolOptions turns a list of arguments into options, without touching any file.
 * Tables of cases pair arguments with the mode, files, jobs, thresholds, threads or pixel limits
 * expected, or with the message of the std::invalid_argument thrown. The values accepted and
 * refused often lie side by side, so a change to a default or a limit has to be made in both kinds
 * of table.
 */
#include "ToolOptions.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using TMode = TToolOptions::TMode;

// Cases fill this by position, so the order of the fields matters. Single cases set Output and
// batch cases OutputDir; the other stays empty, and both are empty for help and version.
struct TGoodCase {
    std::vector<std::string> Args;
    TMode Mode;
    std::vector<std::string> Inputs;
    std::string Output;
    std::string OutputDir;
    // One when the arguments give no number of jobs.
    unsigned Jobs;
};

class ToolOptionsAccepts : public testing::TestWithParam<TGoodCase> {};

// Every field is compared in each case, so an option that disturbs an unrelated field shows as
// well.
TEST_P(ToolOptionsAccepts, ReadsModeFilesAndJobs) {
    const TGoodCase& c = GetParam();
    const TToolOptions options = ParseToolOptions(c.Args);
    EXPECT_EQ(options.Mode, c.Mode);
    EXPECT_EQ(options.Inputs, c.Inputs);
    EXPECT_EQ(options.Output, c.Output);
    EXPECT_EQ(options.OutputDir, c.OutputDir);
    EXPECT_EQ(options.Jobs, c.Jobs);
}

// A lone "-" is kept as it stands for the input or output of a single run, while "./-" is an
// ordinary input of a batch. After "--", "-odd.bmp" is an input; without it, it would read as -o
// with the value "dd.bmp", just as "-odir" gives "dir". Help leaves the inputs empty whatever
// stands around it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolOptionsAccepts,
    testing::Values(
        TGoodCase{{"in.bmp", "out.bmp"}, TMode::Single, {"in.bmp"}, "out.bmp", "", 1},
        TGoodCase{{"in.bmp", "-"}, TMode::Single, {"in.bmp"}, "-", "", 1},
        TGoodCase{{"-", "out.bmp"}, TMode::Single, {"-"}, "out.bmp", "", 1},
        TGoodCase{{"-o", "d", "./-"}, TMode::Batch, {"./-"}, "", "d", 1},
        TGoodCase{{"-o", "dir", "a.bmp", "b.bmp"}, TMode::Batch, {"a.bmp", "b.bmp"}, "", "dir", 1},
        TGoodCase{{"a.bmp", "--output-dir=d", "-j3"}, TMode::Batch, {"a.bmp"}, "", "d", 3},
        TGoodCase{
            {"--jobs", "2", "-o", "d", "--", "-odd.bmp"}, TMode::Batch, {"-odd.bmp"}, "", "d", 2},
        TGoodCase{{"-odir", "a.png"}, TMode::Batch, {"a.png"}, "", "dir", 1},
        TGoodCase{{"-q", "in.png", "out.PNG"}, TMode::Single, {"in.png"}, "out.PNG", "", 1},
        TGoodCase{{"in.bmp", "--help", "whatever"}, TMode::Help, {}, "", "", 1},
        TGoodCase{{"--version"}, TMode::Version, {}, "", "", 1},
        // Long options abbreviated to any prefix that names one alone.
        TGoodCase{{"--out=d", "--jo", "4", "a.bmp"}, TMode::Batch, {"a.bmp"}, "", "d", 4},
        TGoodCase{{"--output", "d", "--q", "a.bmp"}, TMode::Batch, {"a.bmp"}, "", "d", 1},
        TGoodCase{{"--vers"}, TMode::Version, {}, "", "", 1},
        TGoodCase{{"--he", "a.bmp"}, TMode::Help, {}, "", "", 1}));

struct TThresholdCase {
    std::vector<std::string> Args;
    int Low;
    int High;
};

// With no options the thresholds are 30 and 60, and giving one keeps the default of the other.
// Equal thresholds are allowed: "--low 60" meets the default upper one exactly, whereas 61 is
// refused further down. The largest value taken is 2147483647, the greatest 32-bit int.
TEST(ToolOptions, ReadsThresholdsInEitherFormKeepingTheDefinedOnesOtherwise) {
    const TThresholdCase cases[] = {
        {{"a.bmp", "b.bmp"}, 30, 60},
        {{"--low", "10", "--high", "20", "a.bmp", "b.bmp"}, 10, 20},
        {{"--low=0", "--high=0", "a.bmp", "b.bmp"}, 0, 0},
        {{"--high", "200", "a.bmp", "b.bmp"}, 30, 200},
        {{"--low", "45", "a.bmp", "b.bmp", "--high=45"}, 45, 45},
        {{"--lo", "5", "--hi=9", "a.bmp", "b.bmp"}, 5, 9},
        {{"--low", "60", "-o", "d", "a.bmp"}, 60, 60},
        {{"--high", "2147483647", "a.bmp", "b.bmp"}, 30, 2147483647},
    };
    for (const TThresholdCase& c : cases) {
        const TToolOptions options = ParseToolOptions(c.Args);
        EXPECT_EQ(options.Thresholds.Lower, c.Low) << testing::PrintToString(c.Args);
        EXPECT_EQ(options.Thresholds.Upper, c.High) << testing::PrintToString(c.Args);
    }
}

// Zero means that no count was given, which is why an explicit "--threads 0" is refused below.
TEST(ToolOptions, ReadsTheThreadCountLeavingItToTheMachineOtherwise) {
    const std::pair<std::vector<std::string>, unsigned> cases[] = {
        {{"a.bmp", "b.bmp"}, 0},
        {{"--threads", "1", "a.bmp", "b.bmp"}, 1},
        {{"--threads=16", "-o", "d", "a.bmp"}, 16},
        {{"--thr", "3", "a.bmp", "b.bmp"}, 3},
    };
    for (const auto& [args, threads] : cases)
        EXPECT_EQ(ParseToolOptions(args).Threads, threads) << testing::PrintToString(args);
    // Each list names its type because a range-for cannot deduce one from nested braces.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--threads", "0", "a", "b"},
          std::vector<std::string>{"--threads=x", "a", "b"},
          std::vector<std::string>{"--threads", "-2", "a", "b"}})
        EXPECT_THROW(ParseToolOptions(args), std::invalid_argument) << testing::PrintToString(args);
}

// One option sets both limits, so 640 is expected as {640, 640}. 4294967296 is 2^32 and would be
// lost in 32 bits; 18446744073709551615 is the greatest unsigned 64-bit number, and one more is
// refused below instead of wrapping to 0.
TEST(ToolOptions, ReadsThePixelLimitForEveryFormatLeavingTheReadersOwnOtherwise) {
    const Formats::TReadLimits defaults;
    const std::pair<std::vector<std::string>, Formats::TReadLimits> cases[] = {
        {{"a.bmp", "b.bmp"}, defaults},
        {{"--max-pixels", "1", "a.bmp", "b.bmp"}, {1, 1}},
        {{"--max-pixels=4294967296", "-o", "d", "a.bmp"}, {4294967296, 4294967296}},
        {{"--max", "640", "a.bmp", "b.bmp"}, {640, 640}},
        {{"--max-pixels", "18446744073709551615", "a.bmp", "b.bmp"},
         {18446744073709551615u, 18446744073709551615u}},
    };
    for (const auto& [args, limits] : cases) {
        const TToolOptions options = ParseToolOptions(args);
        EXPECT_EQ(options.Limits.WholeMaxPixels, limits.WholeMaxPixels)
            << testing::PrintToString(args);
        EXPECT_EQ(options.Limits.StreamedMaxPixels, limits.StreamedMaxPixels)
            << testing::PrintToString(args);
    }
    // Several of these would pass a plain strtoull, which skips leading blanks, takes a sign and
    // stops at the first letter. Joining the value with "=" lets even the empty one reach the
    // number check.
    for (const std::string value :
         {"0", "-1", "x", "", "1e9", "12abc", "+5", " 5", "18446744073709551616"}) {
        // Caught by hand because the message is checked as well as the type. ADD_FAILURE does not
        // throw, so the remaining values are still tried.
        try {
            ParseToolOptions({"--max-pixels=" + value, "a.bmp", "b.bmp"});
            ADD_FAILURE() << "'" << value << "' accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), "invalid number of pixels: '" + value + "'");
        }
    }
}

// The message quotes the option without its value, so "--bogus=1" is named "--bogus". An
// abbreviation is not expanded: "--hig" stays "--hig", although it can only mean --high.
TEST(ToolOptions, NamesTheOptionItRefusesAsTheUserWroteIt) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus=1", "a", "b"}, "unknown or ambiguous option '--bogus'"},
        {{"a", "--h", "b"}, "unknown or ambiguous option '--h'"},
        {{"a", "b", "-z"}, "unknown option '-z'"},
        {{"a", "b", "--hig"}, "option '--hig' needs a value"},
        {{"a", "b", "-j"}, "option '-j' needs a value"},
    };
    for (const auto& [args, message] : cases) {
        try {
            ParseToolOptions(args);
            ADD_FAILURE() << testing::PrintToString(args) << " accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), message) << testing::PrintToString(args);
        }
    }
}

// Only the type of the exception is checked here. Several cases depend on defaults or on the mode:
// "--low 61" fails because the upper threshold is 60 unless given, and "-" is refused as an input
// once -o makes the run a batch.
TEST(ToolOptions, RefusesArgumentsThatMakeNoSense) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"only-one.bmp"},
        {"a.bmp", "b.bmp", "c.bmp"},
        {"-o"},
        {"-o", "dir"},
        {"-o", "", "a.bmp"},
        {"-o", "-", "a.bmp"},
        {"-o", "d", "a.bmp", "-"},
        {"--bogus", "a", "b"},
        {"-j", "0", "-o", "d", "a"},
        {"-jx", "-o", "d", "a"},
        {"in.bmp", "out.gif"},
        {"in.bmp", "out."},
        {"--format", "gif", "in", "out.png"},
        {"--format"},
        {"--low", "-1", "a.bmp", "b.bmp"},
        {"--low=x", "a.bmp", "b.bmp"},
        {"--high", "1e3", "a.bmp", "b.bmp"},
        {"--high=", "a.bmp", "b.bmp"},
        {"--high", "2147483648", "a.bmp", "b.bmp"},
        {"--low", "61", "a.bmp", "b.bmp"},
        {"--low", "20", "--high", "10", "a.bmp", "b.bmp"},
        {"a.bmp", "b.bmp", "--high"},
        // "--h" may be --help or --high; "--formats" is no option at all.
        {"--h", "a.bmp", "b.bmp"},
        {"--formats=png", "a.bmp", "b.bmp"},
        {"-z", "a.bmp", "b.bmp"}};
    for (const auto& args : cases) {
        // The arguments are printed on failure, as the loop gives no other sign of which case it
        // was.
        EXPECT_THROW(ParseToolOptions(args), std::invalid_argument) << testing::PrintToString(args);
    }
}

} // namespace
