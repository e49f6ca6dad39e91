#include "LibraryPipeline.h"

std::optional<double> TimeLibraryPipeline(const TBitmap&, int) {
    return std::nullopt;
}
