/*
 * Serves one forward stream of bytes from a file or pipe, with a buffer between the system's reads
 * and the caller. ReadOnce takes bytes from the file, Fill gathers them in the buffer, and Peek,
 * Buffered and Read hand them on. Offset counts bytes handed out and FileOffset bytes taken, so
 * between calls the two differ by what is still buffered, End - Start. PositionedRead stands apart
 * and moves neither.
 */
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

// A failed open passes its negative descriptor on, so that the other constructor reports it with
// the path.
TPictureInput::TPictureInput(const std::string& path)
    : TPictureInput(::open(path.c_str(), O_RDONLY | O_CLOEXEC), path) {}

TPictureInput::TPictureInput(int descriptor, std::string name)
    : Fd(descriptor), FileName(std::move(name)) {
    struct stat status {};
    if (Fd < 0 || ::fstat(Fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        // The destructor does not run when the constructor throws, so the descriptor taken over is
        // closed here.
        if (Fd >= 0) {
            ::close(Fd);
        }
        throw EFOpenError("Cannot open file " + FileName);
    }
    IsRegular = S_ISREG(status.st_mode);
    FileSize = IsRegular ? static_cast<std::uint64_t>(status.st_size) : 0;
    if (!IsRegular) {
        Stream.emplace(Fd);
    }
}

TPictureInput::~TPictureInput() {
    ::close(Fd);
}

std::size_t TPictureInput::PositionedRead(void* into, std::size_t count,
                                          std::uint64_t offset) const {
    auto* bytes = static_cast<std::uint8_t*>(into);
    std::size_t done = 0;
    // pread may return fewer bytes than asked before the end, so only a result of 0 ends the loop
    // early.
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

std::size_t TPictureInput::ReadOnce(std::uint8_t* into, std::size_t count) {
    if (Stream) {
        const std::size_t got = Stream->ReadSome(into, count);
        // Zero bytes can mean the end or a failure; the source's error value tells them apart.
        if (got == 0 && Stream->Error() != 0) {
            ErrorValue = Stream->Error();
            ThrowReadError();
        }
        FileOffset += got;
        return got;
    }
    for (;;) {
        // A regular file is read at FileOffset, not at the descriptor's own position, so
        // PositionedRead calls in between do not disturb the sequence.
        const ssize_t got = IsRegular ? ::pread(Fd, into, count, static_cast<off_t>(FileOffset))
                                      : ::read(Fd, into, count);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ErrorValue = errno;
            ThrowReadError();
        }
        FileOffset += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
    }
}

void TPictureInput::Fill(std::size_t count) {
    if (!Buffer) {
        Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(BufferSize);
    }
    // Moving the unread bytes to the front makes End their number, which the loop compares with
    // count, and frees the rest of the buffer. It also shifts bytes under spans given out earlier
    // by Peek or Buffered, which must not be used after a fill.
    if (Start > 0) {
        std::memmove(Buffer.get(), Buffer.get() + Start, End - Start);
        End -= Start;
        Start = 0;
    }
    while (End < count) {
        // Asks for more than is needed, within the free space: a first Fill(1) asks for 4096
        // bytes, and the next read for at least 8192 if that much is free. count must not exceed
        // BufferSize, which is why Peek caps it.
        const std::size_t asked = std::min(BufferSize - End, std::max(count - End, ReadSize));
        ReadSize = std::min(2 * ReadSize, BufferSize);
        const std::size_t got = ReadOnce(Buffer.get() + End, asked);
        if (got == 0) {
            return;
        }
        End += got;
    }
}

std::span<const std::uint8_t> TPictureInput::Peek(std::size_t count) {
    count = std::min(count, BufferSize);
    if (End - Start < count) {
        Fill(count);
    }
    return {Buffer.get() + Start, std::min(count, End - Start)};
}

std::size_t TPictureInput::Read(void* into, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(into);
    std::size_t done = 0;
    while (done < count) {
        // The buffer must be empty before a direct read, or bytes would come out of order. With
        // 1000 bytes buffered, a Read of 100000 copies those first, then asks the file for the
        // other 99000 directly.
        if (Start == End) {
            // Large reads go straight to their destination.
            if (count - done >= BufferSize) {
                const std::size_t got = ReadOnce(bytes + done, count - done);
                if (got == 0) {
                    break;
                }
                done += got;
                continue;
            }
            Fill(1);
            if (Start == End) {
                break;
            }
        }
        const std::size_t part = std::min(count - done, End - Start);
        std::memcpy(bytes + done, Buffer.get() + Start, part);
        Start += part;
        done += part;
    }
    Offset += done;
    return done;
}

std::span<const std::uint8_t> TPictureInput::Buffered() {
    // Filling for a single byte returns after the first read that gives anything, so a pipe is not
    // waited on for more.
    if (Start == End) {
        Fill(1);
    }
    return {Buffer.get() + Start, End - Start};
}

// Start and Offset move together, which keeps Position right; count is not checked against what is
// buffered.
void TPictureInput::Consume(std::size_t count) noexcept {
    Start += count;
    Offset += count;
}

std::uint64_t TPictureInput::Skip(std::uint64_t count) {
    std::uint64_t done = 0;
    if (IsRegular) {
        // A regular file is read at offsets: what is not buffered is passed
        // over unread, so that skipping the pixels read by PositionedRead
        // costs nothing.
        done = std::min<std::uint64_t>(count, End - Start);
        Consume(static_cast<std::size_t>(done));
        const std::uint64_t left = FileSize > FileOffset ? FileSize - FileOffset : 0;
        // A jump above zero happens only once the buffer is used up, so both offsets can advance
        // together. With 100 bytes buffered and 300 left in the file, Skip(500) consumes 100,
        // jumps 300 and returns 400.
        const std::uint64_t jump = std::min(count - done, left);
        FileOffset += jump;
        Offset += jump;
        return done + jump;
    }
    while (done < count) {
        const std::span<const std::uint8_t> bytes = Buffered();
        if (bytes.empty()) {
            break;
        }
        const auto part =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - done, bytes.size()));
        Consume(part);
        done += part;
    }
    return done;
}

std::vector<std::uint8_t> TPictureInput::ReadRest(std::size_t limit, bool& overLimit) {
    std::vector<std::uint8_t> bytes;
    // One byte past the limit tells whether there is more.
    const std::size_t wanted = limit + 1;
    std::size_t capacity = std::size_t{1} << 16;
    if (IsRegular) {
        // Counts from Offset rather than FileOffset, because buffered bytes are still to be handed
        // out.
        const std::uint64_t left = FileSize > Offset ? FileSize - Offset : 0;
        // The spare byte shows whether the file grew meanwhile.
        capacity = static_cast<std::size_t>(std::min<std::uint64_t>(left + 1, wanted));
    }
    std::size_t size = 0;
    for (;;) {
        capacity = std::min(capacity, wanted);
        bytes.resize(capacity);
        const std::size_t got = Read(bytes.data() + size, capacity - size);
        size += got;
        // Read comes back short only at the end of the input, so a full block below wanted means
        // there may be more. With a limit of 100000, a pipe is read into 65536 bytes, then up to
        // 100001.
        if (size < capacity || size == wanted) {
            break;
        }
        capacity *= 2;
    }
    // With a limit of 10 and 12 bytes left, 11 are read, the flag is set and the result is cut to
    // 10.
    overLimit = size > limit;
    bytes.resize(std::min(size, limit));
    return bytes;
}

} // namespace Formats
