/*
 * Times the detection pass part by part: whole on the calling thread, whole on a given number of
 * threads, and as separate stages over full planes. Each function starts a stage clock, does a
 * piece of work and then names it to the clock, which records the time since the previous reading,
 * so the order of these calls decides what each figure covers. RunPass gets the same clock as its
 * observer, so its own stages land in the same list.
 */
#include "PassStages.h"

#include "PlaneArena.h"
#include "Planes.h"
#include "Reference.h"
#include "RunPass.h"
#include "Standalone.h"
#include "ThreadClock.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace {

// The clock is a parameter because the calling thread's processor time would miss work done on
// other threads; the threaded timing uses wall time instead.
template <typename Clock>
class TStageClock final : public Edge::TPassObserver {
public:
    TStageClock() : Start(Clock::now()) {}

    void StageDone(const char* stage) override {
        const auto now = Clock::now();
        const std::chrono::duration<double> spent = now - Start;
        Times.push_back({stage, spent.count()});
        // The next stage starts at the reading that ended this one, so no time is lost between
        // them: readings at 0, 2 and 5 s give stages of 2 and 3 s.
        Start = now;
    }

    std::vector<TStageTime> Times;

private:
    typename Clock::time_point Start;
};

} // namespace

std::vector<TStageTime> TimePassStages(const TBitmap& source) {
    TStageClock<TThreadClock> clock;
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
        // Held in an optional so that reset() can free the arena before the "release" reading.
        std::optional<Edge::TPlaneArena> arena(std::in_place,
                                               Edge::PassArenaBytesInPlace(Height, Width));
        clock.StageDone("memory");
        Edge::RunPass(WorkBitmap, *arena, {}, &clock);
        arena.reset();
        clock.StageDone("release");
    }
    return clock.Times;
}

std::vector<TStageTime> TimePassPartsOnThreads(const TBitmap& source, int threads) {
    const int height = source.Height();
    const int width = source.Width();
    const Edge::TThreading threading{threads, 0};
    TStageClock<std::chrono::steady_clock> clock;
    {
        const auto edges = std::make_unique_for_overwrite<std::uint8_t[]>(
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        std::optional<Edge::TPlaneArena> arena(std::in_place,
                                               Edge::PassArenaBytes(height, width, threading));
        clock.StageDone("memory");
        // The negated stride steps from the top row to the next by going back RowStride() bytes.
        // The rows are read as Bgr without conversion, so source must already be pf24bit.
        Edge::RunPass({source.ScanLine(0), -source.RowStride(), Edge::TChannels::Bgr},
                      {edges.get(), width, Edge::TEdgeBytes::Single}, height, width, *arena, {},
                      &clock, threading);
        arena.reset();
    }
    // Read after the block closes, so the figure includes freeing the edge map.
    clock.StageDone("release");
    return clock.Times;
}

std::vector<TStageTime> TimeNamedStages(const TBitmap& source) {
    TBitmap WorkBitmap = source;
    WorkBitmap.SetPixelFormat(pf24bit);
    if (WorkBitmap.Empty())
        return {};
    // Makes the bitmap's own copy before the clock starts, keeping it out of every figure.
    WorkBitmap.ScanLine(0);
    const int Height = WorkBitmap.Height();
    const int Width = WorkBitmap.Width();
    TStageClock<TThreadClock> clock;
    const Edge::TPlanes planes(Height, Width);
    clock.StageDone("planes");
    Edge::Standalone::ComputeLuminance(WorkBitmap, planes.GrayPlane(), planes.EdgePlane());
    clock.StageDone("luminance");
    Edge::Standalone::SmoothLuminance(planes.GrayPlane(), planes.EdgePlane(), Height, Width);
    clock.StageDone("smoothing");
    Edge::Standalone::ComputeGradients(planes.EdgePlane(), planes.MagnitudePlane(),
                                       planes.DirectionPlane(), Height, Width);
    Edge::Reference::ClearGradientBorder(planes.MagnitudePlane(), planes.DirectionPlane(), Height,
                                         Width);
    clock.StageDone("gradients");
    Edge::Standalone::TraceStrongPixels(planes.DirectionPlane(), planes.MagnitudePlane(),
                                        planes.EdgePlane(), Height, Width, {});
    clock.StageDone("tracing");
    Edge::Standalone::CleanUpEdges(planes.EdgePlane(), Height, Width);
    clock.StageDone("clean-up");
    Edge::Standalone::SuppressParallelEdges(planes.DirectionPlane(), planes.MagnitudePlane(),
                                            planes.EdgePlane(), Height, Width);
    clock.StageDone("suppression");
    Edge::Standalone::WriteBackEdges(planes.EdgePlane(), WorkBitmap);
    clock.StageDone("write-back");
    return clock.Times;
}
