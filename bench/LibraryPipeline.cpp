/*
 * Times OpenCV's grey conversion, blur and Canny on a bitmap and keeps the shortest run in
 * seconds. The bitmap is copied into a cv::Mat once, outside the timed part. One function measures
 * wall time at a chosen thread count, the other the calling thread's own time with OpenCV held to
 * one thread. Both leave OpenCV's process-wide thread count at 1.
 */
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

namespace {

cv::Mat ColourOf(const TBitmap& picture) {
    cv::Mat colour(picture.Height(), picture.Width(), CV_8UC3);
    // Copied row by row, so neither side's row padding matters; only the 3 bytes of each pixel are
    // taken.
    for (int y = 0; y < picture.Height(); ++y) {
        std::memcpy(colour.ptr(y), picture.ScanLine(y),
                    3 * static_cast<std::size_t>(picture.Width()));
    }
    return colour;
}

} // namespace

double TimeLibraryPipelineOnThreads(const TBitmap& picture, int repeat, int threads) {
    cv::setNumThreads(threads);
    const cv::Mat colour = ColourOf(picture);
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < repeat; ++run) {
        cv::Mat grey;
        cv::Mat blurred;
        cv::Mat edges;
        // Wall time, because a thread's own clock would leave out the work done by OpenCV's other
        // threads.
        const auto start = std::chrono::steady_clock::now();
        cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
        cv::GaussianBlur(grey, blurred, cv::Size(5, 5), 0);
        // Thresholds 30 and 60, a 3 x 3 Sobel, and true for the Euclidean gradient length. The
        // arguments must match those in TimeLibraryPipeline for the two timings to be comparable.
        cv::Canny(blurred, edges, 30, 60, 3, true);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count());
    }
    cv::setNumThreads(1);
    return best;
}

TLibraryTimes TimeLibraryPipeline(const TBitmap& picture, int repeat) {
    // Keeps the work on the calling thread, the only one that TThreadClock measures.
    cv::setNumThreads(1);
    const cv::Mat colour = ColourOf(picture);
    TLibraryTimes best{std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::infinity()};
    // Kept across runs for the second timing: after the first run their
    // memory is already touched.
    cv::Mat keptGrey;
    cv::Mat keptBlurred;
    cv::Mat keptEdges;
    for (int run = 0; run < repeat; ++run) {
        {
            // Fresh outputs, as a program handling one picture has.
            cv::Mat grey;
            cv::Mat blurred;
            cv::Mat edges;
            // The images are still empty here, so allocating them counts towards the time; they
            // are freed only after the clock has been read.
            const auto start = TThreadClock::now();
            cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
            cv::GaussianBlur(grey, blurred, cv::Size(5, 5), 0);
            cv::Canny(blurred, edges, 30, 60, 3, true);
            const std::chrono::duration<double> spent = TThreadClock::now() - start;
            best.FreshOutputs = std::min(best.FreshOutputs, spent.count());
        }
        const auto start = TThreadClock::now();
        cv::cvtColor(colour, keptGrey, cv::COLOR_BGR2GRAY);
        cv::GaussianBlur(keptGrey, keptBlurred, cv::Size(5, 5), 0);
        cv::Canny(keptBlurred, keptEdges, 30, 60, 3, true);
        const std::chrono::duration<double> spent = TThreadClock::now() - start;
        // Run 0 still has to allocate the kept images, so it is left out: 3 repeats give 3 fresh
        // timings and 2 kept ones.
        if (run > 0)
            best.KeptOutputs = std::min(best.KeptOutputs, spent.count());
    }
    // A single run has no kept timing, and KeptOutputs would stay infinite; it takes the fresh
    // time instead.
    if (repeat < 2)
        best.KeptOutputs = best.FreshOutputs;
    return best;
}
