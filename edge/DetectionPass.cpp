#include "DetectionPass.h"

#include "ComputeGradients.h"
#include "GradientBorder.h"
#include "Luminance.h"
#include "Planes.h"
#include "SmoothLuminance.h"
#include "SuppressRuns.h"
#include "TraceEdges.h"

TBitmap DetectEdges(const TBitmap& source) {
    return DetectEdges(source, SystemPlaneMemory());
}

TBitmap DetectEdges(const TBitmap& source, TPlaneMemory& memory) {
    TBitmap WorkBitmap;
    WorkBitmap.Assign(source);
    WorkBitmap.SetPixelFormat(pf24bit);
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    {
        const TPlanes planes(Height, Width, memory);
        std::int32_t* const* GrayPlane = planes.GrayPlane();
        std::int32_t* const* EdgePlane = planes.EdgePlane();
        std::int32_t* const* DirectionPlane = planes.DirectionPlane();
        float* const* MagnitudePlane = planes.MagnitudePlane();

        // The picture is taken afresh once the planes are held; the rows read
        // and written below are 24-bit only after converting it again.
        WorkBitmap.Assign(source);
        WorkBitmap.SetPixelFormat(pf24bit);

        ComputeLuminance(WorkBitmap, GrayPlane, EdgePlane);
        SmoothLuminance(GrayPlane, EdgePlane, Height, Width);
        ComputeGradients(EdgePlane, MagnitudePlane, DirectionPlane, Height, Width);
        // The walks can reach the ring the gradients leave uncomputed.
        ClearGradientBorder(MagnitudePlane, DirectionPlane, Height, Width);
        TraceStrongPixels(DirectionPlane, MagnitudePlane, EdgePlane, Height, Width);
        CleanUpEdges(EdgePlane, Height, Width);
        SuppressParallelEdges(DirectionPlane, MagnitudePlane, EdgePlane, Height, Width);
        WriteBackEdges(EdgePlane, WorkBitmap);
    }
    return WorkBitmap;
}
