#include "BmpFile.h"

#include "SysUtils.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Platform::Bmp {

TFileDescriptor::~TFileDescriptor() {
    if (Fd >= 0) {
        ::close(Fd);
    }
}

bool TFileDescriptor::Close() noexcept {
    const int fd = std::exchange(Fd, -1);
    return ::close(fd) == 0;
}

TInputFile::TInputFile(const std::string& path) noexcept
    : File(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat status {};
    if (File.Get() < 0) {
        return;
    }
    if (::fstat(File.Get(), &status) != 0 || S_ISDIR(status.st_mode)) {
        File.Close();
        return;
    }
    IsRegular = S_ISREG(status.st_mode);
    Length = IsRegular ? static_cast<std::uint64_t>(status.st_size) : 0;
}

TBmpError TInputFile::ReadAt(std::uint8_t* into, std::size_t bytes, std::uint64_t offset,
                             std::size_t& got) const noexcept {
    got = 0;
    while (got < bytes) {
        const ssize_t done = IsRegular ? ::pread(File.Get(), into + got, bytes - got,
                                                 static_cast<off_t>(offset + got))
                                       : ::read(File.Get(), into + got, bytes - got);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0) {
            return TBmpError::ReadFailed;
        }
        if (done == 0) {
            break;
        }
        got += static_cast<std::size_t>(done);
    }
    return TBmpError::None;
}

TBmpError TFileContents::Read(const TInputFile& input, TFileContents& contents) {
    // A regular file is read in one piece of its length, plus a spare byte
    // that shows whether it grew meanwhile; a pipe in pieces that double.
    const std::uint64_t first = input.Regular() ? input.Size() + 1 : std::uint64_t{1} << 16;
    if (first > SIZE_MAX) {
        throw std::bad_alloc();
    }
    TFileContents read;
    read.Data = THugePageBlock::Allocate(static_cast<std::size_t>(first));
    for (;;) {
        if (!read.Data) {
            throw std::bad_alloc();
        }
        const std::size_t capacity = read.Data.Size();
        std::size_t got = 0;
        if (input.ReadAt(read.Data.Data() + read.Size, capacity - read.Size, read.Size, got) !=
            TBmpError::None) {
            return TBmpError::ReadFailed;
        }
        read.Size += got;
        if (read.Size < capacity) {
            contents = std::move(read);
            return TBmpError::None;
        }
        if (capacity > SIZE_MAX / 2) {
            throw std::bad_alloc();
        }
        THugePageBlock grown = THugePageBlock::Allocate(2 * capacity);
        if (grown) {
            std::memcpy(grown.Data(), read.Data.Data(), read.Size);
        }
        read.Data = std::move(grown);
    }
}

TOutputFile::TOutputFile(const std::string& path)
    : File(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
    if (File.Get() < 0) {
        throw EFOpenError("Cannot create file " + path);
    }
}

void TOutputFile::WriteBuffer(const void* Buffer, std::size_t Count) {
    const auto* bytes = static_cast<const std::uint8_t*>(Buffer);
    std::size_t done = 0;
    while (done < Count) {
        const ssize_t put = ::write(File.Get(), bytes + done, Count - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            throw EWriteError("Stream write error");
        }
        done += static_cast<std::size_t>(put);
    }
}

void TOutputFile::Close() {
    if (!File.Close()) {
        throw EWriteError("Stream write error");
    }
}

} // namespace Platform::Bmp
