/*
 * Two counts under one lock drive the thread: Hand raises HandedRows, the worker raises Done
 * towards it, and one condition variable wakes whichever side waits.
 */
#include "RowWorker.h"

#include <algorithm>
#include <utility>

namespace Edge {

// Thread is declared last, so all that Work uses exists before it starts.
TRowWorker::TRowWorker(std::function<void(int first, int end)> work, int step)
    : Job(std::move(work)), Step(step), Thread([this] { Work(); }) {}

TRowWorker::~TRowWorker() {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    Changed.notify_all();
    Thread.join();
}

void TRowWorker::Hand(int end) {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        HandedRows = std::max(HandedRows, end);
    }
    Changed.notify_all();
}

int TRowWorker::WaitFor(int end) {
    std::unique_lock<std::mutex> guard(Lock);
    Changed.wait(guard, [&] { return Done >= end || Failure != nullptr; });
    // Thrown even when the rows asked for were done before the failure.
    if (Failure != nullptr)
        std::rethrow_exception(Failure);
    return Done;
}

void TRowWorker::Work() {
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
        Changed.wait(guard, [&] { return Stopping || HandedRows > Done; });
        // Tested before any rows are taken, so rows handed but not begun are dropped.
        if (Stopping)
            return;
        const int first = Done;
        // With Step 8 and 20 rows handed, the job gets 0 to 8, 8 to 16, then 16 to 20.
        const int end = std::min(HandedRows, first + Step);
        guard.unlock();
        try {
            Job(first, end);
        } catch (...) {
            guard.lock();
            Failure = std::current_exception();
            Changed.notify_all();
            return;
        }
        guard.lock();
        Done = end;
        Changed.notify_all();
    }
}

} // namespace Edge
