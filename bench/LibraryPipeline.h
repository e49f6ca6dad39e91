// The pipeline a user would otherwise reach for: the image library's grey
// conversion, 5 x 5 Gaussian blur and Canny (30, 60, 3 x 3 Sobel, L2 gradient),
// on one thread.
#pragma once

#include "Graphics.h"

// Whether the benchmark was built with the library.
bool LibraryPipelineBuilt();

// Best time in seconds of repeat runs of the pipeline over picture (a pf24bit
// bitmap); 0 when the benchmark was built without the library.
double TimeLibraryPipeline(const TBitmap& picture, int repeat);
