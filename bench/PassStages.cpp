#include "PassStages.h"

#include "PassSweep.h"
#include "PlaneArena.h"
#include "Planes.h"
#include "ThreadClock.h"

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
