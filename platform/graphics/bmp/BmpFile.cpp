/*
 * Writes a file through an owned descriptor: the constructor opens it, WriteBuffer appends, and
 * Close reports a late failure. The destructor also closes, but drops the result, so a writer that
 * must know calls Close first.
 */
#include "BmpFile.h"

#include "SysUtils.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace Platform::Bmp {

TFileDescriptor::~TFileDescriptor() {
    if (Fd >= 0) {
        ::close(Fd);
    }
}

bool TFileDescriptor::Close() noexcept {
    // Fd is cleared before closing, so the destructor cannot close the same number again, even
    // when close fails.
    const int fd = std::exchange(Fd, -1);
    return ::close(fd) == 0;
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
        // A result of 0 counts as failure too; otherwise the loop could spin without progress.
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
