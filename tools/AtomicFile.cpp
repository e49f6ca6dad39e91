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

// Closes the descriptor and, unless committed, removes the temporary file.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const std::string& target) {
        static std::atomic<unsigned> counter{0};
        const std::filesystem::path targetPath(target);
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
            if (Descriptor < 0 && errno != EEXIST) {
                throw EWriteError(Reason(target, errno));
            }
        }
        if (Descriptor < 0) {
            throw EWriteError(Reason(target, EEXIST));
        }
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    ~TTemporaryFile() {
        if (Descriptor >= 0) {
            ::close(Descriptor);
        }
        if (!Committed) {
            ::unlink(Path.c_str());
        }
    }

    int Handle() const { return Descriptor; }
    const std::string& Name() const { return Path; }
    // Closes the file, reporting a failure that only the close reveals.
    int Close() {
        const int result = ::close(Descriptor);
        Descriptor = -1;
        return result;
    }
    void Commit() { Committed = true; }

private:
    std::string Path;
    int Descriptor = -1;
    bool Committed = false;
};

} // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    TTemporaryFile file(path);
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.Handle(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EWriteError(Reason(path, errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    if (file.Close() != 0) {
        throw EWriteError(Reason(path, errno));
    }
    if (::rename(file.Name().c_str(), path.c_str()) != 0) {
        throw EWriteError(Reason(path, errno));
    }
    file.Commit();
}
