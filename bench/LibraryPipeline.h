// The pipeline a user would otherwise reach for: the image library's grey
// conversion, 5 x 5 Gaussian blur and Canny (30, 60, 3 x 3 Sobel, L2 gradient),
// on one thread.
#pragma once

#include "Graphics.h"

// Whether the benchmark was built with the library.
bool LibraryPipelineBuilt();

struct TLibraryTimes {
    // Each run with new output images, whose memory the kernel hands over
    // afresh, page by page: what a program handling one picture pays.
    double FreshOutputs = 0;
    // Runs after the first one writing into the same output images: the
    // pipeline's own work without most of those page faults.
    double KeptOutputs = 0;
};

// Best times in seconds of repeat runs of the pipeline over picture (a pf24bit
// bitmap); zeros when the benchmark was built without the library.
TLibraryTimes TimeLibraryPipeline(const TBitmap& picture, int repeat);

// Least wall time in seconds of repeat runs with new output images on threads
// threads (cv::setNumThreads); 0 when built without the library.
double TimeLibraryPipelineOnThreads(const TBitmap& picture, int repeat, int threads);
