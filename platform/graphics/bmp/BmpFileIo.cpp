/*
 * Reads and writes files by descriptor and turns system failures into the platform's exceptions.
 * An InputFile records whether its length is known; ReadAt and FileContents::Read both choose
 * their way of reading by that. OutputFile takes bytes in order and should be closed explicitly,
 * because its destructor cannot report a failed close.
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

FileDescriptor::~FileDescriptor() {
    if (Fd >= 0) {
        ::close(Fd);
    }
}

bool FileDescriptor::Close() noexcept {
    const int fd = Fd;
    // Cleared before closing, so that the destructor does not close the number a second time.
    Fd = -1;
    return ::close(fd) == 0;
}

InputFile::InputFile(const std::string& path) : File(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat status {};
    // The order matters: fstat needs a valid descriptor, and status is only filled once fstat
    // succeeds. File is already built here, so the throw closes an opened descriptor.
    if (File.Get() < 0 || ::fstat(File.Get(), &status) != 0 || S_ISDIR(status.st_mode)) {
        throw EFOpenError("Cannot open file " + path);
    }
    Regular = S_ISREG(status.st_mode);
    Size = Regular ? static_cast<std::uint64_t>(status.st_size) : 0;
}

// A regular file is read by position and its file offset stays put. Anything else is read from
// where it stands and offset is ignored, so calls on a pipe must follow each other without gaps.
std::size_t ReadAt(const InputFile& input, std::uint8_t* into, std::size_t size,
                   std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = input.Regular ? ::pread(input.File.Get(), into + done, size - done,
                                                    static_cast<off_t>(offset + done))
                                          : ::read(input.File.Get(), into + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw EReadError("Stream read error");
        }
        // 0 means the end of the data; the caller sees it as a count below size.
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

namespace {

PixelBuffer Reallocate(PixelBuffer block, std::size_t bytes) {
    // The first block, the whole of a regular file, can be placed for huge
    // pages; a pipe's growing blocks are left to realloc.
    auto* grown =
        block ? static_cast<std::uint8_t*>(std::realloc(block.get(), bytes)) : AllocateBlock(bytes);
    // A failed realloc leaves the old block intact and still owned by block, so the throw does not
    // leak it.
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    AdviseHugePages(grown, bytes);
    // After a successful realloc the old pointer is dead, so block must give it up without freeing
    // it.
    static_cast<void>(block.release());
    return PixelBuffer(grown);
}

} // namespace

FileContents FileContents::Read(const InputFile& input) {
    FileContents contents;
    // A regular file is read in one piece of its length, plus a spare byte
    // that shows whether it grew meanwhile; a pipe in growing pieces.
    std::size_t capacity =
        input.Regular ? static_cast<std::size_t>(input.Size) + 1 : std::size_t{1} << 16;
    contents.Data = Reallocate(std::move(contents.Data), capacity);
    for (;;) {
        contents.Size += ReadAt(input, contents.Data.get() + contents.Size,
                                capacity - contents.Size, contents.Size);
        // A short read means the end was reached. A regular file of 100 bytes has a capacity of
        // 101, so reading 100 ends the loop at once; reading 101 shows that it grew, and the loop
        // goes on with 202.
        if (contents.Size < capacity) {
            return contents;
        }
        capacity *= 2;
        contents.Data = Reallocate(std::move(contents.Data), capacity);
    }
}

OutputFile::OutputFile(const std::string& path)
    : File(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
    if (File.Get() < 0) {
        throw EFOpenError("Cannot create file " + path);
    }
}

void OutputFile::WriteBuffer(const void* Buffer, std::size_t Count) {
    const auto* bytes = static_cast<const std::uint8_t*>(Buffer);
    std::size_t done = 0;
    while (done < Count) {
        const ssize_t put = ::write(File.Get(), bytes + done, Count - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // Treating 0 as failure keeps the loop from spinning without progress.
        if (put <= 0) {
            throw EWriteError("Stream write error");
        }
        done += static_cast<std::size_t>(put);
    }
}

void OutputFile::Close() {
    if (!File.Close()) {
        throw EWriteError("Stream write error");
    }
}

} // namespace Bmp
