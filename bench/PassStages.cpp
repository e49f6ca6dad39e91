#include "PassStages.h"

#include "ComputeGradients.h"
#include "GradientBorder.h"
#include "Luminance.h"
#include "PassSweep.h"
#include "PlaneArena.h"
#include "Planes.h"
#include "SmoothLuminance.h"
#include "SuppressRuns.h"
#include "TraceEdges.h"

#include <chrono>
#include <optional>

namespace {

class TStageClock final : public TPassObserver {
public:
    TStageClock() : Start(std::chrono::steady_clock::now()) {}

    void StageDone(const char* stage) override {
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::duration<double> spent = now - Start;
        Times.push_back({stage, spent.count()});
        Start = now;
    }

    std::vector<TStageTime> Times;

private:
    std::chrono::steady_clock::time_point Start;
};

} // namespace

std::vector<TStageTime> TimePassStages(const TBitmap& source) {
    TStageClock clock;
    TBitmap WorkBitmap = source;
    WorkBitmap.SetPixelFormat(pf24bit);
    // The pass makes its own copy when it first writes a row; here it is made
    // up front to be timed on its own.
    if (!WorkBitmap.Empty())
        WorkBitmap.ScanLine(0);
    clock.StageDone("copy");
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    {
        std::optional<TPlaneArena> arena(std::in_place, PassArenaBytes(Height, Width));
        std::optional<TPlanes> planes(std::in_place, Height, Width, *arena);
        clock.StageDone("planes");
        RunPassStages(WorkBitmap,
                      {planes->GrayPlane(), planes->EdgePlane(), planes->DirectionPlane(),
                       planes->MagnitudePlane(), Height, Width},
                      *arena, &clock);
        planes.reset();
        arena.reset();
        clock.StageDone("release");
    }
    return clock.Times;
}

std::vector<TStageTime> TimeStagesOnWarmPlanes(const TBitmap& source) {
    TBitmap WorkBitmap = source;
    WorkBitmap.SetPixelFormat(pf24bit);
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    TPlaneArena arena(PassArenaBytes(Height, Width));
    const TPlanes planes(Height, Width, arena);
    std::int32_t* const* GrayPlane = planes.GrayPlane();
    std::int32_t* const* EdgePlane = planes.EdgePlane();
    std::int32_t* const* DirectionPlane = planes.DirectionPlane();
    float* const* MagnitudePlane = planes.MagnitudePlane();
    // Touch every plane once so that no stage pays for first touches.
    RunPassStages(WorkBitmap, {GrayPlane, EdgePlane, DirectionPlane, MagnitudePlane, Height, Width},
                  arena);
    WorkBitmap = source;
    WorkBitmap.SetPixelFormat(pf24bit);
    if (!WorkBitmap.Empty())
        WorkBitmap.ScanLine(0);

    TStageClock clock;
    ComputeLuminance(WorkBitmap, GrayPlane, EdgePlane);
    clock.StageDone("luminance");
    SmoothLuminance(GrayPlane, EdgePlane, Height, Width);
    clock.StageDone("smooth");
    ComputeGradients(EdgePlane, MagnitudePlane, DirectionPlane, Height, Width);
    ClearGradientBorder(MagnitudePlane, DirectionPlane, Height, Width);
    clock.StageDone("gradients");
    TraceStrongPixels(DirectionPlane, MagnitudePlane, EdgePlane, Height, Width);
    clock.StageDone("trace");
    CleanUpEdges(EdgePlane, Height, Width);
    clock.StageDone("clean-up");
    SuppressParallelEdges(DirectionPlane, MagnitudePlane, EdgePlane, Height, Width);
    clock.StageDone("suppress");
    WriteBackEdges(EdgePlane, WorkBitmap);
    clock.StageDone("write-back");
    return clock.Times;
}
