#include "PictureInput.h"

#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Formats {

namespace {

[[noreturn]] void ThrowReadError() {
    throw EReadError("Stream read error");
}

} // namespace

TPictureInput::TPictureInput(const std::string& path)
    : TPictureInput(::open(path.c_str(), O_RDONLY | O_CLOEXEC), path) {}

TPictureInput::TPictureInput(int descriptor, std::string name)
    : Fd(descriptor), FileName(std::move(name)) {
    struct stat status {};
    if (Fd < 0 || ::fstat(Fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        if (Fd >= 0) {
            ::close(Fd);
        }
        throw EFOpenError("Cannot open file " + FileName);
    }
    IsRegular = S_ISREG(status.st_mode);
    FileSize = IsRegular ? static_cast<std::uint64_t>(status.st_size) : 0;
}

TPictureInput::~TPictureInput() {
    ::close(Fd);
}

std::size_t TPictureInput::PositionedRead(void* into, std::size_t count,
                                          std::uint64_t offset) const {
    auto* bytes = static_cast<std::uint8_t*>(into);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(Fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ThrowReadError();
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Reads past what was peeked: positioned in a regular file, in order from
// anything else.
std::size_t TPictureInput::ReadFromFile(std::uint8_t* into, std::size_t count) {
    const std::uint64_t from = Offset + (Pending.size() - PendingStart);
    if (IsRegular) {
        return PositionedRead(into, count, from);
    }
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(Fd, into + done, count - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ThrowReadError();
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::span<const std::uint8_t> TPictureInput::Peek(std::size_t count) {
    const std::size_t held = Pending.size() - PendingStart;
    if (held < count) {
        Pending.erase(Pending.begin(), Pending.begin() + static_cast<std::ptrdiff_t>(PendingStart));
        PendingStart = 0;
        Pending.resize(count);
        Pending.resize(held + ReadFromFile(Pending.data() + held, count - held));
    }
    return {Pending.data() + PendingStart, std::min(count, Pending.size() - PendingStart)};
}

std::size_t TPictureInput::Read(void* into, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(into);
    const std::size_t fromPending = std::min(count, Pending.size() - PendingStart);
    if (fromPending > 0) {
        std::memcpy(bytes, Pending.data() + PendingStart, fromPending);
        PendingStart += fromPending;
        if (PendingStart == Pending.size()) {
            Pending.clear();
            PendingStart = 0;
        }
    }
    std::size_t done = fromPending;
    if (done < count) {
        done += ReadFromFile(bytes + done, count - done);
    }
    Offset += done;
    return done;
}

std::vector<std::uint8_t> TPictureInput::ReadRest(std::size_t limit, bool& overLimit) {
    std::vector<std::uint8_t> bytes;
    // One byte past the limit tells whether there is more.
    const std::size_t wanted = limit + 1;
    std::size_t capacity = std::size_t{1} << 16;
    if (IsRegular) {
        const std::uint64_t left = FileSize > Offset ? FileSize - Offset : 0;
        capacity = static_cast<std::size_t>(std::min<std::uint64_t>(left + 1, wanted));
    }
    std::size_t size = 0;
    for (;;) {
        capacity = std::min(capacity, wanted);
        bytes.resize(capacity);
        const std::size_t got = Read(bytes.data() + size, capacity - size);
        size += got;
        if (size < capacity || size == wanted) {
            break;
        }
        capacity *= 2;
    }
    overLimit = size > limit;
    bytes.resize(std::min(size, limit));
    return bytes;
}

} // namespace Formats
