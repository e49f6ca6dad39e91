/*
 * Turns a command line into edge maps and an exit status. Help and version text is printed
 * straight after parsing, a single picture goes through WriteEdgeMap on the calling thread, and a
 * batch is handed to TBatch once its output folder exists. The batch's workers draw input indices
 * from one atomic counter, while a mutex guards the counts and the lines they report. Failures are
 * caught per file and turned into text by CurrentFailure, so one bad picture does not stop the
 * others.
 */
#include "CannyEdgeTool.h"

#include "EdgeFile.h"
#include "FileError.h"
#include "PassThreads.h"
#include "SignalCleanUp.h"
#include "ToolOptions.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#ifndef CANNY_EDGE_VERSION
#define CANNY_EDGE_VERSION "unknown"
#endif

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// A file's failure as the user reads it: the file it is about and the text.
struct TFailure {
    std::string File;
    std::string Text;
};

// The failure being handled, about input unless it names its own file.
TFailure CurrentFailure(const std::string& input) {
    try {
        // Throws again what the caller's catch block is handling, so that the handlers below can
        // sort it by type. This must be called from inside a catch block: with no exception being
        // handled, a bare throw ends the program.
        throw;
    } catch (const EFileError& error) {
        return {error.FileName(), error.Message()};
    } catch (const std::bad_alloc&) {
        return {input, "Out of memory"};
    } catch (const std::exception& error) {
        return {input, error.what()};
    }
}

// The threads of each picture's pass: those asked for, or the machine's cores
// shared between the files in flight, so that a batch never runs more
// threads than there are cores.
int PassThreads(const TToolOptions& options, unsigned inFlight) {
    if (options.Threads > 0) {
        return static_cast<int>(options.Threads);
    }
    // With 8 cores and 3 files in flight each pass gets 8 / 3 = 2 threads; with 16 in flight the
    // division gives 0, which the outer max raises to 1. The inner max keeps the divisor from
    // being 0.
    return std::max(1, Edge::MachineThreads() / static_cast<int>(std::max(1u, inFlight)));
}

// Runs the files of a batch, a few at once, and reports each outcome.
class TBatch {
public:
    TBatch(const std::string& programName, const TToolOptions& options, std::ostream& out,
           std::ostream& err, bool showProgress)
        : ProgramName(programName), Options(options), Out(out), Err(err),
          ShowProgress(showProgress) {}

    int Run() {
        // More workers than files would find nothing to do: 8 jobs for 3 inputs make 3 workers.
        // Set before the threads start, since each of them reads it without the lock.
        Workers = std::min<unsigned>(Options.Jobs, static_cast<unsigned>(Options.Inputs.size()));
        {
            // The jthreads join when this scope ends, so the code after it can read Failed without
            // the lock.
            std::vector<std::jthread> pool;
            // Starts at 1 because the calling thread is itself a worker; with one job no thread is
            // made.
            for (unsigned i = 1; i < Workers; ++i) {
                pool.emplace_back([this] { Work(); });
            }
            Work();
        }
        if (ShowProgress) {
            Err << "\r\033[K";
        }
        const std::size_t failed = Failed;
        if (!Options.Quiet) {
            Out << Options.Inputs.size() - failed << " succeeded, " << failed << " failed\n";
        }
        return failed == 0 ? 0 : ExitFailure;
    }

private:
    void Work() {
        // Each fetch and increment gives an index to one worker alone. A worker stops at the first
        // index past the end.
        for (std::size_t i = Next++; i < Options.Inputs.size(); i = Next++) {
            const std::string& input = Options.Inputs[i];
            std::optional<TFailure> failure;
            try {
                const TBatchOutput output = OutputFor(i);
                WriteEdgeMap(input, output.Path, output.Format, Options.Thresholds,
                             {PassThreads(Options, Workers), 0}, Options.Limits, &SignalListing());
            } catch (...) {
                // An exception leaving a pool thread would end the whole process, so everything is
                // caught here and kept as text for Report.
                failure = CurrentFailure(input);
            }
            Report(input, failure);
        }
    }

    // Two inputs with one output name would write the same file: the first
    // one wins.
    TBatchOutput OutputFor(std::size_t index) const {
        TBatchOutput output = BatchOutputFor(Options, Options.Inputs[index]);
        // Compares with the earlier inputs by index, not by which has finished, so the outcome
        // does not depend on thread timing. With -o out, a/x.png and b/x.png both map to
        // out/x.png, and the second is refused even if the first fails.
        for (std::size_t i = 0; i < index; ++i) {
            if (BatchOutputFor(Options, Options.Inputs[i]).Path == output.Path) {
                throw std::runtime_error("Another input has the same name: " + Options.Inputs[i]);
            }
        }
        return output;
    }

    void Report(const std::string& input, const std::optional<TFailure>& failure) {
        const std::lock_guard lock(Lock);
        ++Done;
        if (failure) {
            ++Failed;
            // Wipes the progress line, which has no newline of its own, so that the error starts
            // on an empty line.
            if (ShowProgress) {
                Err << "\r\033[K";
            }
            Err << ProgramName << ": " << failure->File << ": " << failure->Text << '\n';
        }
        if (ShowProgress) {
            Err << "\r\033[K[" << Done << '/' << Options.Inputs.size() << "] " << input
                << std::flush;
        }
    }

    // These four refer to the caller's objects, which must outlive the batch.
    const std::string& ProgramName;
    const TToolOptions& Options;
    std::ostream& Out;
    std::ostream& Err;
    const bool ShowProgress;
    unsigned Workers = 1;
    std::atomic<std::size_t> Next{0};
    std::mutex Lock;
    std::size_t Done = 0;
    std::size_t Failed = 0;
};

} // namespace

int RunCannyEdge(const std::string& programName, const std::vector<std::string>& args,
                 std::ostream& out, std::ostream& err, bool showProgress) {
    TToolOptions options;
    try {
        options = ParseToolOptions(args);
    } catch (const std::invalid_argument& error) {
        err << programName << ": " << error.what() << "\nTry '" << programName
            << " --help' for more information.\n";
        return ExitUsage;
    }
    switch (options.Mode) {
    case TToolOptions::TMode::Help:
        out << ToolUsage(programName);
        return 0;
    case TToolOptions::TMode::Version:
        out << "canny-edge " << CANNY_EDGE_VERSION << '\n';
        return 0;
    case TToolOptions::TMode::Single: {
        const std::string& input = options.Inputs[0];
        const auto report = [&] {
            const TFailure failure = CurrentFailure(input);
            err << programName << ": " << failure.File << ": " << failure.Text << '\n';
        };
        try {
            // Known before any work is done, so refused at once.
            if (input == "-" && ::isatty(STDIN_FILENO) == 1) {
                throw ETerminalInput(input);
            }
            if (options.Output == "-" && ::isatty(STDOUT_FILENO) == 1) {
                throw ETerminalOutput(options.Output);
            }
            // Format can be dereferenced because ParseToolOptions returns Single mode only with a
            // format set.
            WriteEdgeMap(input, options.Output, *options.Format, options.Thresholds,
                         {PassThreads(options, 1), 0}, options.Limits, &SignalListing());
            return 0;
        } catch (const ETerminalInput&) {
            report();
            return ExitUsage;
        } catch (const ETerminalOutput&) {
            report();
            return ExitUsage;
        } catch (...) {
            report();
            return ExitFailure;
        }
    }
    case TToolOptions::TMode::Batch: {
        // With an error code the call reports failure without throwing, and a folder that already
        // exists is no error.
        std::error_code error;
        std::filesystem::create_directories(options.OutputDir, error);
        if (error) {
            err << programName << ": " << options.OutputDir << ": "
                << WithReason("Cannot create folder " + options.OutputDir, error.value()) << '\n';
            return ExitFailure;
        }
        return TBatch(programName, options, out, err, showProgress && !options.Quiet).Run();
    }
    }
    return ExitUsage;
}
