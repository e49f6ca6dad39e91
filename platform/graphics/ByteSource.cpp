/*
 * Hands out bytes in order from a descriptor or from memory. Read and the general Skip loop over
 * ReadSome, which may give fewer bytes than asked and gives 0 at the end or on a failure, so a
 * short total stands for either and Error tells them apart. For a regular file, Left counts what
 * lies ahead of the offset, and ReadSome and Skip lower it as they move on.
 */
#include "ByteSource.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

// Reads and discards, for sources that cannot seek: 40000 bytes go as 16384, 16384 and 7232.
std::uint64_t TByteSource::Skip(std::uint64_t bytes) {
    std::array<std::uint8_t, 16384> scratch{};
    std::uint64_t done = 0;
    while (done < bytes) {
        const auto asked =
            static_cast<std::size_t>(std::min<std::uint64_t>(scratch.size(), bytes - done));
        const std::size_t got = ReadSome(scratch.data(), asked);
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

std::size_t TByteSource::Read(std::uint8_t* into, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes) {
        const std::size_t got = ReadSome(into + done, bytes - done);
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

// Only ever enlarges; when either call fails the pipe keeps its size and reading works as before.
void WidenPipe(int descriptor) noexcept {
    constexpr int Wide = 1 << 20;
    const int size = ::fcntl(descriptor, F_GETPIPE_SZ);
    if (size >= 0 && size < Wide) {
        ::fcntl(descriptor, F_SETPIPE_SZ, Wide);
    }
}

TDescriptorSource::TDescriptorSource(int descriptor) noexcept : Descriptor(descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return;
    }
    Fifo = S_ISFIFO(status.st_mode);
    if (Fifo) {
        WidenPipe(descriptor);
    }
    if (S_ISREG(status.st_mode)) {
        const off_t at = ::lseek(descriptor, 0, SEEK_CUR);
        // Counted from the current offset: 100 bytes at offset 30 leave 70. An offset past the end
        // would wrap the unsigned count, so such a file is read like a stream.
        if (at >= 0 && at <= status.st_size) {
            Regular = true;
            Left = static_cast<std::uint64_t>(status.st_size - at);
        }
    }
}

bool TDescriptorSource::WaitForData() noexcept {
    // Linux reports a FIFO as hung up only once a writer that came after it
    // was opened has gone, so for a FIFO opened before its writer this waits
    // for the writer's first bytes or its going.
    pollfd watched{.fd = Descriptor, .events = POLLIN, .revents = 0};
    for (;;) {
        const int ready = ::poll(&watched, 1, -1);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            Fail(errno);
            return false;
        }
    }
}

std::size_t TDescriptorSource::ReadSome(std::uint8_t* into, std::size_t bytes) {
    if (bytes == 0 || Error() != 0) {
        return 0;
    }
    // Reading a FIFO that has no writer yet returns 0, which would pass for the end; after this
    // one wait, 0 means the end.
    if (Fifo && !Waited) {
        Waited = true;
        if (!WaitForData()) {
            return 0;
        }
    }
    for (;;) {
        const ssize_t got = ::read(Descriptor, into, bytes);
        if (got >= 0) {
            const auto count = static_cast<std::size_t>(got);
            // A file that has grown can give more than Left, which then stops at 0 instead of
            // wrapping.
            Left -= std::min<std::uint64_t>(Left, count);
            return count;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (WaitForData()) {
                continue;
            }
            return 0;
        }
        Fail(errno);
        return 0;
    }
}

std::uint64_t TDescriptorSource::Skip(std::uint64_t bytes) {
    if (!Regular || Error() != 0) {
        return TByteSource::Skip(bytes);
    }
    // A regular file's length is known: skipping past its end skips to it.
    const std::uint64_t skipped = std::min(bytes, Left);
    // lseek goes past the end without complaint, so the clamp to Left keeps the returned count
    // true.
    if (::lseek(Descriptor, static_cast<off_t>(skipped), SEEK_CUR) < 0) {
        Fail(errno);
        return 0;
    }
    Left -= skipped;
    return skipped;
}

std::optional<std::uint64_t> TDescriptorSource::Remaining() const noexcept {
    if (!Regular) {
        return std::nullopt;
    }
    return Left;
}

std::size_t TMemorySource::ReadSome(std::uint8_t* into, std::size_t bytes) {
    const std::size_t count = std::min({bytes, Bytes.size(), Chunk});
    if (count == 0) {
        return 0;
    }
    std::memcpy(into, Bytes.data(), count);
    Bytes = Bytes.subspan(count);
    return count;
}

std::uint64_t TMemorySource::Skip(std::uint64_t bytes) {
    // Compared in 64 bits before narrowing, and clamped because subspan past the end is undefined.
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, Bytes.size()));
    Bytes = Bytes.subspan(count);
    return count;
}

} // namespace Platform
