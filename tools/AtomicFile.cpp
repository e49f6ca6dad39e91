/*
 * Replaces a file in one step: the bytes go to a temporary file beside the target, and Commit
 * closes it and renames it over the target. Until then the target is untouched, and an object
 * destroyed without a successful Commit deletes its temporary file. Failures are thrown as
 * EWriteError and name the target.
 */
#include "AtomicFile.h"

#include "SysUtils.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

std::string Reason(const std::string& path, int error) {
    return "Cannot write file " + path + ": " + std::strerror(error);
}

} // namespace

TAtomicFile::TAtomicFile(const std::string& path) : Target(path) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path targetPath(path);
    for (int attempt = 0; attempt < 100 && Descriptor < 0; ++attempt) {
        // Built by appending: GCC 12 warns falsely about "." + std::string.
        std::string name(".");
        name.append(targetPath.filename().string())
            .append(".tmp-")
            .append(std::to_string(::getpid()))
            .append("-")
            .append(std::to_string(counter++));
        Path = (targetPath.parent_path() / name).string();
        // 0666 lets the umask decide, as for any new file.
        Descriptor = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // A name already taken is tried again with the next counter value; other errors end the
        // attempts at once.
        if (Descriptor < 0 && errno != EEXIST) {
            throw EWriteError(Reason(path, errno));
        }
    }
    if (Descriptor < 0) {
        throw EWriteError(Reason(path, EEXIST));
    }
}

TAtomicFile::~TAtomicFile() {
    if (Descriptor >= 0) {
        ::close(Descriptor);
    }
    if (!Committed) {
        ::unlink(Path.c_str());
    }
}

void TAtomicFile::WriteBuffer(const void* Buffer, std::size_t Count) {
    const auto* bytes = static_cast<const char*>(Buffer);
    // write may take fewer bytes than asked, so the loop goes on with the rest.
    while (Count > 0) {
        const ssize_t written = ::write(Descriptor, bytes, Count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EWriteError(Reason(Target, errno));
        }
        bytes += written;
        Count -= static_cast<std::size_t>(written);
    }
}

void TAtomicFile::Commit() {
    // Closing can reveal a failure of a write that went before it.
    const int closed = ::close(Descriptor);
    // Cleared before the check, so that the destructor does not close the descriptor again if this
    // throws.
    Descriptor = -1;
    if (closed != 0) {
        throw EWriteError(Reason(Target, errno));
    }
    if (::rename(Path.c_str(), Target.c_str()) != 0) {
        throw EWriteError(Reason(Target, errno));
    }
    Committed = true;
}
