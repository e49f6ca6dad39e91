#include "CannyEdgeTool.h"

#include "EdgeFile.h"
#include "ToolOptions.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#ifndef CANNY_EDGE_VERSION
#define CANNY_EDGE_VERSION "unknown"
#endif

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// The reason a file failed, as the user should read it.
std::string FailureText() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Runs the files of a batch, a few at once, and reports each outcome.
class TBatch {
public:
    TBatch(const TToolOptions& options, std::ostream& out, std::ostream& err, bool showProgress)
        : Options(options), Out(out), Err(err), ShowProgress(showProgress) {}

    int Run() {
        std::filesystem::create_directories(Options.OutputDir);
        const unsigned workers =
            std::min<unsigned>(Options.Jobs, static_cast<unsigned>(Options.Inputs.size()));
        {
            std::vector<std::jthread> pool;
            for (unsigned i = 1; i < workers; ++i) {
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
        for (std::size_t i = Next++; i < Options.Inputs.size(); i = Next++) {
            const std::string& input = Options.Inputs[i];
            std::string reason;
            try {
                const TBatchOutput output = OutputFor(i);
                WriteEdgeMap(input, output.Path, output.Format);
            } catch (...) {
                reason = FailureText();
            }
            Report(input, reason);
        }
    }

    // Two inputs with one output name would write the same file: the first
    // one wins.
    TBatchOutput OutputFor(std::size_t index) const {
        TBatchOutput output = BatchOutputFor(Options, Options.Inputs[index]);
        for (std::size_t i = 0; i < index; ++i) {
            if (BatchOutputFor(Options, Options.Inputs[i]).Path == output.Path) {
                throw std::runtime_error("Another input has the same name: " + Options.Inputs[i]);
            }
        }
        return output;
    }

    void Report(const std::string& input, const std::string& reason) {
        const std::lock_guard lock(Lock);
        ++Done;
        if (!reason.empty()) {
            ++Failed;
            if (ShowProgress) {
                Err << "\r\033[K";
            }
            Err << input << ": " << reason << '\n';
        }
        if (ShowProgress) {
            Err << "\r\033[K[" << Done << '/' << Options.Inputs.size() << "] " << input
                << std::flush;
        }
    }

    const TToolOptions& Options;
    std::ostream& Out;
    std::ostream& Err;
    const bool ShowProgress;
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
    case TToolOptions::TMode::Single:
        try {
            WriteEdgeMap(options.Inputs[0], options.Output, *options.Format);
            return 0;
        } catch (...) {
            err << options.Inputs[0] << ": " << FailureText() << '\n';
            return ExitFailure;
        }
    case TToolOptions::TMode::Batch:
        try {
            return TBatch(options, out, err, showProgress && !options.Quiet).Run();
        } catch (...) {
            err << options.OutputDir << ": " << FailureText() << '\n';
            return ExitFailure;
        }
    }
    return ExitUsage;
}
