/*
 * Loops over write(2) until the whole buffer has gone to the descriptor, blocking or not, and
 * turns any lasting failure into an EFileError.
 */
#include "PictureOutput.h"

#include "FileError.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

void WriteAll(int descriptor, const void* bytes, std::size_t count, const std::string& fileName) {
    const auto* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = ::write(descriptor, next, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Sleeps without a time limit until there is room again; retrying at once would spin
            // on the processor.
            pollfd ready{descriptor, POLLOUT, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        if (written <= 0) {
            // A device that takes nothing without an error is full.
            throw SystemFileError(fileName, "Stream write error", written < 0 ? errno : ENOSPC);
        }
        next += written;
        count -= static_cast<std::size_t>(written);
    }
}
