/*
 * Makes an unnamed scratch file, fills it at chosen offsets and copies it in order to a stream.
 * Both transfers are positioned, so the descriptor's own offset plays no part and pieces may be
 * written in any order before the copy. The caller owns the descriptor and must close it.
 */
#include "TemporaryFile.h"

#include "SysUtils.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace Formats {

int OpenUnnamedTemporaryFile(const std::string& purpose) {
    const char* folder = std::getenv("TMPDIR");
    // O_TMPFILE takes a folder rather than a file name, and the open fails where the file system
    // does not support it.
    const int fd = ::open(folder != nullptr && *folder != '\0' ? folder : "/tmp",
                          O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw EFOpenError("Cannot create a temporary file " + purpose);
    }
    return fd;
}

void WriteAt(int file, const void* from, std::size_t count, std::uint64_t offset,
             const std::string& purpose) {
    const auto* bytes = static_cast<const std::uint8_t*>(from);
    for (std::size_t done = 0; done < count;) {
        const ssize_t part =
            ::pwrite(file, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (part < 0 && errno == EINTR) {
            continue;
        }
        // No progress counts as failure too, or the loop would never end.
        if (part <= 0) {
            throw EWriteError("Cannot write the temporary file " + purpose);
        }
        done += static_cast<std::size_t>(part);
    }
}

void CopyToStream(int file, std::uint64_t size, TStream& stream, const std::string& purpose) {
    std::vector<std::uint8_t> piece(std::size_t{1} << 20);
    for (std::uint64_t at = 0; at < size;) {
        const auto asked =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - at));
        const ssize_t got = ::pread(file, piece.data(), asked, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Reaching the end of the file before size bytes is also an error; pieces already sent
        // stay in the stream.
        if (got <= 0) {
            throw EWriteError("Cannot read back the temporary file " + purpose);
        }
        stream.WriteBuffer(piece.data(), static_cast<std::size_t>(got));
        at += static_cast<std::uint64_t>(got);
    }
}

} // namespace Formats
