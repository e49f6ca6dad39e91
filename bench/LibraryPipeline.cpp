#include "LibraryPipeline.h"

#include "ThreadClock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

bool LibraryPipelineBuilt() {
    return true;
}

double TimeLibraryPipeline(const TBitmap& picture, int repeat) {
    cv::setNumThreads(1);
    cv::Mat colour(picture.Height(), picture.Width(), CV_8UC3);
    for (int y = 0; y < picture.Height(); ++y) {
        std::memcpy(colour.ptr(y), picture.ScanLine(y),
                    3 * static_cast<std::size_t>(picture.Width()));
    }
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < repeat; ++run) {
        // Fresh outputs every run, as a program handling one picture would have.
        cv::Mat grey;
        cv::Mat blurred;
        cv::Mat edges;
        const auto start = TThreadClock::now();
        cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
        cv::GaussianBlur(grey, blurred, cv::Size(5, 5), 0);
        cv::Canny(blurred, edges, 30, 60, 3, true);
        const std::chrono::duration<double> spent = TThreadClock::now() - start;
        best = std::min(best, spent.count());
    }
    return best;
}
