/*
 * Moves whole files between disk and memory through POSIX descriptors and turns failures into the
 * platform's exceptions. Reading takes a first buffer size from the file's status, fills the
 * buffer with repeated reads and doubles it for as long as it comes back full. Writing loops until
 * all bytes are accepted and then checks the close. A scope object owns the descriptor, so it is
 * closed on a throw as well.
 */
#include "BmpFileIo.h"

#include "SysUtils.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace Bmp {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : Fd(fd) {}
    ~FileDescriptor() {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const noexcept { return Fd; }
    // Closes now, so that a failure to flush can be reported.
    bool Close() noexcept {
        const int fd = Fd;
        // Cleared before the call, so the destructor does not close the same number again, even
        // when this close fails.
        Fd = -1;
        return ::close(fd) == 0;
    }

private:
    int Fd;
};

[[noreturn]] void ThrowReadError() {
    throw EReadError("Stream read error");
}

// Reads until size bytes are in or the file ends; returns how many came.
std::size_t ReadFully(int fd, std::uint8_t* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, into + done, size - done);
        // A signal that interrupts the read before any data came is no failure; the same read is
        // tried again.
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

// Resizes the block, or allocates one when it is null. If realloc fails, the old memory is still
// owned by block and is freed as the exception leaves.
PixelBuffer Reallocate(PixelBuffer block, std::size_t bytes) {
    auto* grown = static_cast<std::uint8_t*>(std::realloc(block.get(), bytes));
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    // realloc has already taken over the old memory, so ownership is dropped without freeing it.
    static_cast<void>(block.release());
    return PixelBuffer(grown);
}

} // namespace

FileContents FileContents::Read(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    // POSIX lets a folder be opened read-only, so it has to be turned away by its mode.
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || S_ISDIR(status.st_mode)) {
        throw EFOpenError("Cannot open file " + path);
    }
    FileContents contents;
    // Regular files are read in one piece of their size; anything else (a
    // pipe, say) in growing pieces. One spare byte shows whether a regular
    // file grew meanwhile.
    std::size_t capacity = S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) + 1
                                                   : std::size_t{1} << 16;
    contents.Data = Reallocate(std::move(contents.Data), capacity);
    for (;;) {
        contents.Size +=
            ReadFully(file.Get(), contents.Data.get() + contents.Size, capacity - contents.Size);
        // Space left over means the file ended. A 100-byte file gets 101 bytes of room and returns
        // with 100; had it grown to 150 meanwhile, the 101 would fill, the capacity would become
        // 202 and the next pass would return 150.
        if (contents.Size < capacity) {
            return contents;
        }
        capacity *= 2;
        contents.Data = Reallocate(std::move(contents.Data), capacity);
    }
}

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.Get() < 0) {
        throw EFOpenError("Cannot create file " + path);
    }
    std::size_t done = 0;
    // write may accept fewer bytes than offered, so the remainder is offered again. An empty span
    // skips the loop and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t put = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            throw EWriteError("Stream write error");
        }
        done += static_cast<std::size_t>(put);
    }
    if (!file.Close()) {
        throw EWriteError("Stream write error");
    }
}

} // namespace Bmp
