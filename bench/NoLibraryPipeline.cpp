/*
 * Stands in when the benchmark lacks the library: reports false and zero times.
 */
#include "LibraryPipeline.h"

bool LibraryPipelineBuilt() {
    return false;
}

TLibraryTimes TimeLibraryPipeline(const TBitmap&, int) {
    return {};
}

double TimeLibraryPipelineOnThreads(const TBitmap&, int, int) {
    return 0;
}
