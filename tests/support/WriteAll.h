// Writing a whole buffer to a descriptor that may take it in pieces (a pipe,
// a FIFO), for the tests that feed the readers and the tool through one.
#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

// Writes the size bytes at data, again after a signal interrupts a write.
// False when the far end is gone or a write fails; the rest is not written.
inline bool WriteAll(int fd, const void* data, std::size_t size) noexcept {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}
