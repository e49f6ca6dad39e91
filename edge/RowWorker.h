// A thread of its own that works through rows in order as they are handed
// to it: the pass that streams reads its rows ahead of the sweep on one and
// hands its map's rows out behind the write-back on another, so that
// decoding, the pass and encoding run at the same time.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace Edge {

class TRowWorker {
public:
    // work(first, end) is called on the worker's thread for rows first to
    // end - 1, in order, at most step rows at a time.
    TRowWorker(std::function<void(int first, int end)> work, int step);
    // Waits for the rows being worked on, and works on no more.
    ~TRowWorker();
    TRowWorker(const TRowWorker&) = delete;
    TRowWorker& operator=(const TRowWorker&) = delete;

    // Rows up to end - 1 may be worked on.
    void Hand(int end);
    // The rows handed so far: the worker may be at any of them.
    int Handed() const noexcept { return HandedRows; }
    // Waits until rows up to end - 1 are done, and returns how many are;
    // throws what work threw, once it has.
    int WaitFor(int end);

private:
    void Work();

    const std::function<void(int, int)> Job;
    const int Step;
    std::mutex Lock;
    std::condition_variable Changed;
    int HandedRows = 0;
    int Done = 0;
    bool Stopping = false;
    std::exception_ptr Failure;
    std::thread Thread;
};

} // namespace Edge
