/*
 * Reports the library as absent and returns zero times.
 */
#include "LibraryPipeline.h"

bool LibraryPipelineBuilt() {
    return false;
}

TLibraryTimes TimeLibraryPipeline(const TBitmap&, int) {
    return {};
}
