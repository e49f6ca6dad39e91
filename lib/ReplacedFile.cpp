#include "ReplacedFile.h"

#include <cannyedge/Errors.h>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Api {
namespace {

// A name for the temporary file beside target that no other writer picks:
// the process and a random number, retried on a clash.
std::string TemporaryName(const std::filesystem::path& target, std::uint64_t random) {
    std::string name(".");
    name.append(target.filename().string())
        .append(".tmp-")
        .append(std::to_string(::getpid()))
        .append("-")
        .append(std::to_string(random));
    return (target.parent_path() / name).string();
}

} // namespace

ReplacedFile::ReplacedFile(const std::string& path) : Path(path), Target(path) {
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        Fail(EISDIR);
    }
    if (exists && !S_ISREG(status.st_mode)) {
        Descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (Descriptor < 0) {
            Fail(errno);
        }
        Committed = true;
        return;
    }
    if (exists) {
        // A link is followed, so that the file it names is replaced and the
        // link stays.
        std::error_code error;
        const auto resolved = std::filesystem::canonical(path, error);
        if (error) {
            Fail(error.value());
        }
        Target = resolved.string();
    }
    std::random_device device;
    std::mt19937_64 random((std::uint64_t{device()} << 32) | device());
    for (int attempt = 0; attempt < 100 && Descriptor < 0; ++attempt) {
        Temporary = TemporaryName(Target, random());
        // 0666 lets the umask decide for a new file, as for any other.
        Descriptor = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Descriptor < 0 && errno != EEXIST) {
            Fail(errno);
        }
    }
    if (Descriptor < 0) {
        Fail(EEXIST);
    }
    if (exists && ::fchmod(Descriptor, status.st_mode & 0777) != 0) {
        // The destructor does not run for a constructor that throws.
        const int error = errno;
        ::close(Descriptor);
        ::unlink(Temporary.c_str());
        Descriptor = -1;
        Fail(error);
    }
}

ReplacedFile::~ReplacedFile() {
    if (Descriptor >= 0) {
        ::close(Descriptor);
    }
    if (!Committed) {
        ::unlink(Temporary.c_str());
    }
}

void ReplacedFile::WriteBuffer(const void* Buffer, std::size_t Count) {
    const auto* bytes = static_cast<const char*>(Buffer);
    while (Count > 0) {
        const ssize_t written = ::write(Descriptor, bytes, Count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            Fail(written < 0 ? errno : EIO);
        }
        bytes += written;
        Count -= static_cast<std::size_t>(written);
    }
}

void ReplacedFile::Commit() {
    // Closing can reveal the failure of a write that went before it.
    const int closed = ::close(Descriptor);
    Descriptor = -1;
    if (closed != 0) {
        Fail(errno);
    }
    if (!Committed && ::rename(Temporary.c_str(), Target.c_str()) != 0) {
        Fail(errno);
    }
    Committed = true;
}

void ReplacedFile::Fail(int error) const {
    throw cannyedge::FileError(Path, std::error_code(error, std::generic_category()));
}

} // namespace Api
