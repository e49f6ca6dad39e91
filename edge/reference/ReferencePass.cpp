/*
 * Chains the reference stages over one set of planes: DetectEdges prepares the 24-bit picture and
 * the planes, and RunPassStages takes them from luminance to write-back, with EdgePlane carrying
 * the result between stages.
 */
#include "GradientBorder.h"
#include "Planes.h"
#include "ReferenceStages.h"

namespace Reference {

void RunPassStages(TBitmap& WorkBitmap, std::int32_t* const* GrayPlane,
                   std::int32_t* const* EdgePlane, std::int32_t* const* DirectionPlane,
                   float* const* MagnitudePlane) {
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    ComputeLuminance(WorkBitmap, GrayPlane, EdgePlane);
    SmoothLuminance(GrayPlane, EdgePlane, Height, Width);
    ComputeGradients(EdgePlane, MagnitudePlane, DirectionPlane, Height, Width);
    // Has to follow ComputeGradients, which writes inner pixels only, and precede the tracing,
    // which is handed both planes.
    ClearGradientBorder(MagnitudePlane, DirectionPlane, Height, Width);
    TraceStrongPixels(DirectionPlane, MagnitudePlane, EdgePlane, Height, Width);
    CleanUpEdges(EdgePlane, Height, Width);
    SuppressParallelEdges(DirectionPlane, MagnitudePlane, EdgePlane, Height, Width);
    WriteBackEdges(EdgePlane, WorkBitmap);
}

TBitmap DetectEdges(const TBitmap& source) {
    TBitmap WorkBitmap;
    WorkBitmap.Assign(source);
    WorkBitmap.SetPixelFormat(pf24bit);
    {
        // Built after the format change and destroyed at the end of this block, before the picture
        // is returned.
        const TPlanes planes(WorkBitmap.Height(), WorkBitmap.Width());
        RunPassStages(WorkBitmap, planes.GrayPlane(), planes.EdgePlane(), planes.DirectionPlane(),
                      planes.MagnitudePlane());
    }
    return WorkBitmap;
}

} // namespace Reference
