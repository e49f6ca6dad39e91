// The threads a pass runs its bands of rows on: oneTBB's workers, which every
// pass of the process shares, so that passes started from many threads at
// once (a batch, a Python thread pool) share the machine's cores instead of
// each taking them all. No thread is made for a pass.
#pragma once

#include <functional>
#include <memory>

namespace Edge {

// How many threads a pass runs on: 1, the caller's alone; 0, as many as the
// machine has cores. Pictures too small to gain run on one thread whatever
// is asked. BandRows, when not 0, fixes the rows of each band a pass on
// several threads cuts the picture into, for the tests, which hold the map
// the same at every split.
struct TThreading {
    int Threads = 1;
    int BandRows = 0;
};

// How many threads the machine offers this process.
int MachineThreads();

// How many threads threading asks for: MachineThreads() for 0.
inline int ThreadsAsked(const TThreading& threading) {
    return threading.Threads > 0 ? threading.Threads : MachineThreads();
}

// A thread pays for itself from about this many pixels on: a picture takes
// at most one for each, and one of less than two of them runs on one thread
// (bench/RESULTS.md).
inline constexpr long long PixelsPerThread = 1 << 17;

// How many bands of rows a pass on threading cuts height rows of width
// pixels into, each swept on its own: two a thread, so that one slower band
// holds up no one long, and few enough that their storage stays small.
int BandsOf(int height, int width, const TThreading& threading);

class TPassThreads {
public:
    // At most threads threads, the caller's own among them; 0 for
    // MachineThreads().
    explicit TPassThreads(int threads);
    ~TPassThreads();
    TPassThreads(const TPassThreads&) = delete;
    TPassThreads& operator=(const TPassThreads&) = delete;

    int Count() const noexcept { return Threads; }

    // Runs work(i) for every i from 0 to count - 1, on the threads, and
    // returns when all have run.
    void ForEach(int count, const std::function<void(int)>& work);

private:
    struct TArena;
    int Threads;
    std::unique_ptr<TArena> Arena;
};

} // namespace Edge
