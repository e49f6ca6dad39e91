#include "PassThreads.h"

#include <algorithm>

#ifdef CANNY_THREAD_SANITIZER
// ThreadSanitizer does not see how oneTBB's library hands work to its
// workers, and would report every band. Its builds run each band on a thread
// of its own instead, which it sees whole: the pass's own sharing is what it
// checks.
#include <thread>
#include <vector>
#else
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#endif

namespace Edge {

#ifdef CANNY_THREAD_SANITIZER

struct TPassThreads::TArena {};

int MachineThreads() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

TPassThreads::TPassThreads(int threads) : Threads(threads > 0 ? threads : MachineThreads()) {}

void TPassThreads::ForEach(int count, const std::function<void(int)>& work) {
    for (int first = 0; first < count; first += Threads) {
        std::vector<std::thread> running;
        for (int i = first; i < std::min(count, first + Threads); ++i)
            running.emplace_back(work, i);
        for (std::thread& thread : running)
            thread.join();
    }
}

#else

struct TPassThreads::TArena {
    explicit TArena(int threads) : Arena(threads) {}
    tbb::task_arena Arena;
};

int MachineThreads() {
    return std::max(1, tbb::info::default_concurrency());
}

TPassThreads::TPassThreads(int threads)
    : Threads(threads > 0 ? threads : MachineThreads()),
      Arena(Threads > 1 ? std::make_unique<TArena>(Threads) : nullptr) {}

void TPassThreads::ForEach(int count, const std::function<void(int)>& work) {
    if (Arena == nullptr) {
        for (int i = 0; i < count; ++i)
            work(i);
        return;
    }
    Arena->Arena.execute([&] {
        tbb::parallel_for(
            0, count, [&](int i) { work(i); }, tbb::simple_partitioner());
    });
}

#endif

TPassThreads::~TPassThreads() = default;

int BandsOf(int height, int width, const TThreading& threading) {
    const int threads = ThreadsAsked(threading);
    if (threads <= 1 || height < 2)
        return 1;
    if (threading.BandRows > 0)
        return (height + threading.BandRows - 1) / threading.BandRows;
    const long long worth = static_cast<long long>(height) * width / PixelsPerThread;
    if (worth < 2)
        return 1;
    const auto used = static_cast<int>(std::min<long long>(threads, worth));
    return std::max(1, std::min(2 * used, height / 16));
}

} // namespace Edge
