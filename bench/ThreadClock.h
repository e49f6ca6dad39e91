// The processor time the calling thread has used, in its own and the kernel's
// code (page faults included). On a machine shared with other work the wall
// clock also counts the time the thread waited for a processor; this does not.
#pragma once

#include <chrono>
#include <ctime>

struct TThreadClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<TThreadClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept {
        timespec spent{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        return time_point(std::chrono::seconds(spent.tv_sec) +
                          std::chrono::nanoseconds(spent.tv_nsec));
    }
};
