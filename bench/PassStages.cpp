#include "PassStages.h"

#include "ComputeGradients.h"
#include "GradientBorder.h"
#include "Luminance.h"
#include "Planes.h"
#include "SmoothLuminance.h"
#include "SuppressRuns.h"
#include "TraceEdges.h"

#include <chrono>
#include <optional>
#include <utility>

namespace {

class TStageClock {
public:
    explicit TStageClock(std::vector<TStageTime>& times) : Times(times) {}

    template <typename Stage>
    void Time(const char* name, Stage stage) {
        const auto start = std::chrono::steady_clock::now();
        stage();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        Times.push_back({name, spent.count()});
    }

private:
    std::vector<TStageTime>& Times;
};

} // namespace

std::vector<TStageTime> TimePassStages(const TBitmap& source, TBitmap& edges) {
    std::vector<TStageTime> times;
    TStageClock clock(times);
    TBitmap WorkBitmap;
    clock.Time("copy", [&] {
        WorkBitmap.Assign(source);
        WorkBitmap.SetPixelFormat(pf24bit);
        // Asking for a writable row makes the copy its own.
        if (!WorkBitmap.Empty())
            WorkBitmap.ScanLine(0);
    });
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    std::optional<TPlanes> planes;
    clock.Time("planes", [&] { planes.emplace(Height, Width); });
    std::int32_t* const* GrayPlane = planes->GrayPlane();
    std::int32_t* const* EdgePlane = planes->EdgePlane();
    std::int32_t* const* DirectionPlane = planes->DirectionPlane();
    float* const* MagnitudePlane = planes->MagnitudePlane();

    clock.Time("luminance", [&] { ComputeLuminance(WorkBitmap, GrayPlane, EdgePlane); });
    clock.Time("smooth", [&] { SmoothLuminance(GrayPlane, EdgePlane, Height, Width); });
    clock.Time("gradients", [&] {
        ComputeGradients(EdgePlane, MagnitudePlane, DirectionPlane, Height, Width);
        ClearGradientBorder(MagnitudePlane, DirectionPlane, Height, Width);
    });
    clock.Time("trace", [&] {
        TraceStrongPixels(DirectionPlane, MagnitudePlane, EdgePlane, Height, Width);
        CleanUpEdges(EdgePlane, Height, Width);
    });
    clock.Time("suppress", [&] {
        SuppressParallelEdges(DirectionPlane, MagnitudePlane, EdgePlane, Height, Width);
    });
    clock.Time("write-back", [&] { WriteBackEdges(EdgePlane, WorkBitmap); });
    clock.Time("release", [&] { planes.reset(); });
    edges = std::move(WorkBitmap);
    return times;
}
