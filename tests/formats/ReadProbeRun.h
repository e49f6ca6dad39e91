// Runs format_read_probe (ReadProbe.cpp) in a child process and takes what
// it says: its outcome, exit status, its own peak memory and the processor
// time the kernel counted for it.
#pragma once

#include "FormatFixtures.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace FormatTests {

struct TRun {
    std::string Output;
    int Status = -1;
    std::uint64_t PeakBytes = 0;
    double Seconds = 0;
};

// Runs the probe on arguments, with input as its standard input when given,
// and waits for it, at most a minute.
inline TRun RunProbe(TScratch& scratch, const std::vector<std::string>& arguments, int input) {
    const std::string outputPath = scratch / "output";
    const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<const char*> argv{FORMATS_READ_PROBE};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (input >= 0) {
            ::dup2(input, STDIN_FILENO);
        }
        ::dup2(output, STDOUT_FILENO);
        ::execv(argv[0], const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(output);
    if (input >= 0) {
        ::close(input);
    }
    TRun run;
    rusage usage{};
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const pid_t done = ::wait4(child, &run.Status, WNOHANG, &usage);
        if (done == child) {
            break;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::minutes(1)) {
            ::kill(child, SIGKILL);
            ::wait4(child, &run.Status, 0, &usage);
            run.Output = "(killed after a minute)";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.Seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    const std::vector<std::uint8_t> text = ReadBytes(outputPath);
    run.Output.assign(text.begin(), text.end());
    // The outcome, then "peak N kB".
    const std::size_t peak = run.Output.rfind("peak ");
    if (peak != std::string::npos) {
        run.PeakBytes = std::stoull(run.Output.substr(peak + 5)) * 1024;
        run.Output.resize(peak);
    }
    while (!run.Output.empty() && run.Output.back() == '\n') {
        run.Output.pop_back();
    }
    return run;
}

} // namespace FormatTests
