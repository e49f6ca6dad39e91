// canny-bench: the detection pass against the library pipeline on generated
// pictures or on BMP files. Not a test: numbers depend on the machine and its load.
#include "BenchOptions.h"
#include "BenchPictures.h"
#include "DetectEdges.h"
#include "LibraryPipeline.h"
#include "PassStages.h"
#include "PassThreads.h"
#include "StreamPass.h"
#include "ThreadClock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Returns the fewest seconds of repeat runs and leaves the last run's map in edges for the caller.
// With repeat 0 the result stays infinity and edges is untouched.
double TimePass(const TBitmap& picture, int repeat, TBitmap& edges) {
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < repeat; ++run) {
        // Each run starts with nothing of the last one held, as a program
        // handling one picture would.
        edges = TBitmap();
        // Read only after the old map is dropped, so that releasing it is not counted.
        const auto start = TThreadClock::now();
        edges = DetectEdges(picture);
        const std::chrono::duration<double> spent = TThreadClock::now() - start;
        best = std::min(best, spent.count());
    }
    return best;
}

// Fewest seconds each stage took over repeat runs.
template <typename Timing>
std::vector<TStageTime> BestStageTimes(const TBitmap& picture, int repeat, Timing timing) {
    // Stages are matched by position, so timing has to return the same stages in the same order on
    // each run. Each keeps its own minimum: runs of 3, 5 and then 4, 2 give 3, 2, a sum that no
    // single run reached.
    std::vector<TStageTime> best;
    for (int run = 0; run < repeat; ++run) {
        const auto times = timing(picture);
        if (best.empty()) {
            best = times;
            continue;
        }
        for (std::size_t k = 0; k < times.size(); ++k)
            best[k].Seconds = std::min(best[k].Seconds, times[k].Seconds);
    }
    return best;
}

// Seconds are printed as milliseconds, on a line indented to the width of the table's first
// column.
void PrintStages(const char* title, const std::vector<TStageTime>& stages) {
    std::printf("%13s", title);
    for (const TStageTime& stage : stages)
        std::printf("  %s %.1f", stage.Stage.c_str(), stage.Seconds * 1e3);
    std::printf("\n");
}

// Percentage of pixels whose first of three bytes is not 0; the other two are not looked at. A 4x2
// map with 2 such pixels gives 25.
double EdgeShare(const TBitmap& edges) {
    std::size_t white = 0;
    for (int y = 0; y < edges.Height(); ++y) {
        const std::uint8_t* row = edges.ScanLine(y);
        for (int x = 0; x < edges.Width(); ++x)
            white += row[3 * x] != 0 ? 1 : 0;
    }
    return 100.0 * static_cast<double>(white) /
           (static_cast<double>(edges.Width()) * edges.Height());
}

// Writes one file for each pairing of size and picture, named like photo-640x480.bmp, and prints
// its path once the save has returned.
void WritePictures(const TBenchOptions& options) {
    std::filesystem::create_directories(options.WriteDir);
    for (const TBenchSize& size : options.Sizes) {
        for (const std::string& name : options.Pictures) {
            const auto path = std::filesystem::path(options.WriteDir) /
                              (name + "-" + std::to_string(size.Width) + "x" +
                               std::to_string(size.Height) + ".bmp");
            MakeBenchPicture(name, size.Width, size.Height).SaveToFile(path.string());
            std::cout << path.string() << '\n';
        }
    }
}

// Times the pass, and the library when it is there, on one picture and prints
// a row of the table. baseline is the time a megapixel of the picture the
// others are compared with takes; the call with isBaseline sets it.
void TimePicture(const std::string& name, const TBitmap& picture, const TBenchOptions& options,
                 std::optional<double>& baseline, bool isBaseline) {
    // Widened to double before multiplying, so large sides cannot overflow int; 2000x1500 gives
    // 3.0.
    const double megapixels = static_cast<double>(picture.Width()) * picture.Height() / 1e6;
    TBitmap edges;
    const double pass = TimePass(picture, options.Repeat, edges);
    // Set before the row is printed, so the baseline picture's own row shows 1.00.
    if (isBaseline)
        baseline = pass / megapixels;
    // Without the library the times stay at their defaults, and the dashes printed below keep them
    // from being divided by.
    const bool withLibrary = options.Library && LibraryPipelineBuilt();
    const TLibraryTimes library =
        withLibrary ? TimeLibraryPipeline(picture, options.Repeat) : TLibraryTimes{};
    const std::string dims =
        std::to_string(picture.Width()) + "x" + std::to_string(picture.Height());
    // A pass of 0.012 s over 3 megapixels prints as 12.0 ms and 250.0 MP/s.
    std::printf("%-13s %-10s %6.2f %8.1f %7.1f ", name.c_str(), dims.c_str(), megapixels,
                pass * 1e3, megapixels / pass);
    // Ratios above 1 mean that the pass took longer than the library.
    if (withLibrary)
        std::printf("%8.1f %8.2f %8.1f %9.2f ", library.FreshOutputs * 1e3,
                    pass / library.FreshOutputs, library.KeptOutputs * 1e3,
                    pass / library.KeptOutputs);
    else
        std::printf("%8s %8s %8s %9s ", "-", "-", "-", "-");
    // Per pixel, so that pictures of other sizes compare too.
    if (baseline)
        std::printf("%8.2f ", pass / megapixels / *baseline);
    else
        std::printf("%8s ", "-");
    std::printf("%7.2f\n", EdgeShare(edges));
    // These are further runs, apart from the ones timed above, so the parts need not add up to the
    // pass time in the row.
    if (options.Stages) {
        PrintStages("parts ms:", BestStageTimes(picture, options.Repeat, TimePassStages));
        PrintStages("stages ms:", BestStageTimes(picture, options.Repeat, TimeNamedStages));
    }
    // Shows each row as soon as its picture is done, even when the output goes to a pipe or file.
    std::fflush(stdout);
}

// The pass and the library at each thread count, as wall time: both on every
// band or tile they cut the picture into.
void TimeOnThreads(const std::string& name, const TBitmap& picture, const TBenchOptions& options) {
    const double megapixels = static_cast<double>(picture.Width()) * picture.Height() / 1e6;
    const std::string dims =
        std::to_string(picture.Width()) + "x" + std::to_string(picture.Height());
    for (const int asked : options.Threads) {
        const int threads = asked > 0 ? asked : Edge::MachineThreads();
        // As the library's callers run it: the picture read where it lies,
        // a new byte a pixel for the edge map every run, as the library
        // pipeline makes new images.
        double pass = std::numeric_limits<double>::infinity();
        for (int run = 0; run < options.Repeat; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const auto edges = std::make_unique_for_overwrite<std::uint8_t[]>(
                static_cast<std::size_t>(picture.Width()) * picture.Height());
            DetectEdges({picture.ScanLine(0), -picture.RowStride(), Edge::TChannels::Bgr},
                        {edges.get(), picture.Width(), Edge::TEdgeBytes::Single}, picture.Height(),
                        picture.Width(), Edge::TThresholds(), {threads, 0});
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            pass = std::min(pass, spent.count());
        }
        // The pass that streams, over the same rows: they come from the
        // picture a chunk at a time, and the map's rows are dropped.
        double stream = std::numeric_limits<double>::infinity();
        for (int run = 0; run < options.Repeat; ++run) {
            const auto start = std::chrono::steady_clock::now();
            int row = 0;
            Edge::RunStreamPass(
                picture.Height(), picture.Width(), Edge::TChannels::Bgr,
                [&](std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
                    for (int i = 0; i < count; ++i, ++row)
                        std::memcpy(rows + i * pitch, picture.ScanLine(row),
                                    3 * static_cast<std::size_t>(picture.Width()));
                },
                [](const std::uint8_t*, std::ptrdiff_t, int) {}, Edge::TThresholds(), {threads, 0});
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            stream = std::min(stream, spent.count());
        }
        const double library = options.Library && LibraryPipelineBuilt()
                                   ? TimeLibraryPipelineOnThreads(picture, options.Repeat, threads)
                                   : 0;
        std::printf("%-13s %-11s %6.1f %7d %9.2f %9.2f %9.2f", name.c_str(), dims.c_str(),
                    megapixels, threads, pass * 1e3, stream * 1e3, library * 1e3);
        if (library > 0)
            std::printf(" %9.2f", pass / library);
        std::printf("\n");
        if (options.Stages)
            PrintStages("parts ms:",
                        BestStageTimes(picture, options.Repeat, [threads](const TBitmap& p) {
                            return TimePassPartsOnThreads(p, threads);
                        }));
        std::fflush(stdout);
    }
}

void RunThreadTable(const TBenchOptions& options) {
    std::printf("%-13s %-11s %6s %7s %9s %9s %9s %9s\n", "picture", "size", "MP", "threads",
                "pass ms", "stream ms", "ocv ms", "pass/ocv");
    for (const TBenchSize& size : options.Sizes)
        for (const std::string& name : options.Pictures)
            TimeOnThreads(name, MakeBenchPicture(name, size.Width, size.Height), options);
}

// The widths have to follow the formats in TimePicture. The title pass/ocv2 is nine characters
// long and overruns its field of 8, which matches the 9 used in the rows.
void PrintHeader() {
    std::printf("%-13s %-10s %6s %8s %7s %8s %8s %8s %8s %8s %7s\n", "picture", "size", "MP",
                "pass ms", "MP/s", "ocv ms", "pass/ocv", "ocv2 ms", "pass/ocv2", "vs photo",
                "edges%");
}

void RunBenchmark(const TBenchOptions& options) {
    PrintHeader();
    for (const TBenchSize& size : options.Sizes) {
        // Starts empty for each size, so pictures listed before photo, or a list without it, get a
        // dash in that column.
        std::optional<double> photoSecondsPerMegapixel;
        for (const std::string& name : options.Pictures) {
            const TBitmap picture = MakeBenchPicture(name, size.Width, size.Height);
            TimePicture(name, picture, options, photoSecondsPerMegapixel, name == "photo");
        }
    }
}

// BMP files given on the command line, compared per pixel with the first.
void RunBenchmarkOnFiles(const TBenchOptions& options) {
    PrintHeader();
    std::optional<double> firstSecondsPerMegapixel;
    for (std::size_t k = 0; k < options.Files.size(); ++k) {
        TBitmap picture;
        picture.LoadFromFile(options.Files[k]);
        // Folder and extension are dropped, so files of the same name in different folders share a
        // label.
        const std::string name = std::filesystem::path(options.Files[k]).stem().string();
        TimePicture(name, picture, options, firstSecondsPerMegapixel, k == 0);
    }
}

} // namespace

int main(int argc, char** argv) {
    try {
        const TBenchOptions options =
            ParseBenchOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.Help) {
            std::cout << BenchUsage();
            return 0;
        }
        if (!options.WriteDir.empty())
            WritePictures(options);
        else if (!options.Threads.empty())
            RunThreadTable(options);
        else if (!options.Files.empty())
            RunBenchmarkOnFiles(options);
        else
            RunBenchmark(options);
        return 0;
    } catch (const std::invalid_argument& error) {
        std::cerr << "canny-bench: " << error.what() << "\n\n" << BenchUsage();
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "canny-bench: " << error.what() << '\n';
        return 1;
    }
}
