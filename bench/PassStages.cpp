#include "PassStages.h"

#include "ComputeGradients.h"
#include "GradientBorder.h"
#include "Luminance.h"
#include "PassSweep.h"
#include "PlaneArena.h"
#include "Planes.h"
#include "SmoothLuminance.h"
#include "SuppressRuns.h"
#include "ThreadClock.h"
#include "TraceEdges.h"

#include <chrono>
#include <optional>

namespace {

class TStageClock final : public TPassObserver {
public:
    TStageClock() : Start(TThreadClock::now()) {}

    void StageDone(const char* stage) override {
        const auto now = TThreadClock::now();
        const std::chrono::duration<double> spent = now - Start;
        Times.push_back({stage, spent.count()});
        Start = now;
    }

    std::vector<TStageTime> Times;

private:
    TThreadClock::time_point Start;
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

std::vector<TStageTime> TimeNamedStages(const TBitmap& source) {
    TBitmap WorkBitmap = source;
    WorkBitmap.SetPixelFormat(pf24bit);
    if (WorkBitmap.Empty())
        return {};
    WorkBitmap.ScanLine(0);
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    TStageClock clock;
    TPlaneArena arena(PassArenaBytes(Height, Width));
    const TPlanes planes(Height, Width, arena);
    clock.StageDone("planes");
    ComputeLuminance(WorkBitmap, planes.GrayPlane(), planes.EdgePlane());
    clock.StageDone("luminance");
    SmoothLuminance(planes.GrayPlane(), planes.EdgePlane(), Height, Width);
    clock.StageDone("smoothing");
    ComputeGradients(planes.EdgePlane(), planes.MagnitudePlane(), planes.DirectionPlane(), Height,
                     Width);
    ClearGradientBorder(planes.MagnitudePlane(), planes.DirectionPlane(), Height, Width);
    clock.StageDone("gradients");
    TraceStrongPixels(planes.DirectionPlane(), planes.MagnitudePlane(), planes.EdgePlane(), Height,
                      Width);
    clock.StageDone("tracing");
    CleanUpEdges(planes.EdgePlane(), Height, Width);
    clock.StageDone("clean-up");
    SuppressParallelEdges(planes.DirectionPlane(), planes.MagnitudePlane(), planes.EdgePlane(),
                          Height, Width);
    clock.StageDone("suppression");
    WriteBackEdges(planes.EdgePlane(), WorkBitmap);
    clock.StageDone("write-back");
    return clock.Times;
}
