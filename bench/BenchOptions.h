// The benchmark's command line.
#pragma once

#include <string>
#include <vector>

struct TBenchSize {
    int Width = 0;
    int Height = 0;
};

struct TBenchOptions {
    std::vector<TBenchSize> Sizes;
    std::vector<std::string> Pictures;
    int Repeat = 3;
    bool Stages = true;
    bool Library = true;
    // Write the pictures as BMP files into this folder instead of timing them.
    std::string WriteDir;
    // BMP files to time instead of the generated pictures.
    std::vector<std::string> Files;
    bool Help = false;
    // Thread counts to time the pass and the library at, wall time, in place
    // of the one-thread table; 0 stands for every core.
    std::vector<int> Threads;
};

// Throws std::invalid_argument with a message for the user.
TBenchOptions ParseBenchOptions(const std::vector<std::string>& args);

std::string BenchUsage();
