/*
 * Passes each scan line and its matching plane rows to the EdgeRows kernels. The bitmap's own size
 * bounds both loops, so the planes need at least Height rows of Width cells.
 */
#include "Luminance.h"

#include "RowKernels.h"

#include <utility>

void ComputeLuminance(const TBitmap& WorkBitmap, std::int32_t* const* GrayPlane,
                      std::int32_t* const* EdgePlane) {
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    for (int y = 0; y < Height; ++y)
        EdgeRows::Luminance(WorkBitmap.ScanLine(y), Width, GrayPlane[y], EdgePlane[y]);
}

void WriteBackEdges(const std::int32_t* const* EdgePlane, TBitmap& WorkBitmap) {
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    for (int y = 0; y < Height; ++y)
        EdgeRows::WriteBackValues(EdgePlane[y], Width, WorkBitmap.ScanLine(y));
}
