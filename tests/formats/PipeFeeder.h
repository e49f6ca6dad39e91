// A pipe whose far end a thread fills, for reading pictures as a stream.
#pragma once

#include "WriteAll.h"

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace FormatTests {

// Feeds bytes into a pipe, then, if endless is set, endless more copies of
// tail, until the reader closes its end. ReadEnd() is handed over to the
// reader, which closes it.
class TPipeFeeder {
public:
    TPipeFeeder(std::vector<std::uint8_t> bytes, std::vector<std::uint8_t> tail = {}) {
        // A reader that stops early closes the pipe: the writer gets EPIPE
        // instead of the signal.
        std::signal(SIGPIPE, SIG_IGN);
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return;
        }
        Read = ends[0];
        Writer = std::jthread([fd = ends[1], bytes = std::move(bytes), tail = std::move(tail)] {
            bool open = WriteAll(fd, bytes);
            while (open && !tail.empty()) {
                open = WriteAll(fd, tail);
            }
            ::close(fd);
        });
    }

    int ReadEnd() const noexcept { return Read; }

private:
    static bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
        return ::WriteAll(fd, bytes.data(), bytes.size());
    }

    int Read = -1;
    std::jthread Writer;
};

} // namespace FormatTests
