#include "PictureFiles.h"

#include "PictureFile.h"
#include "PictureInput.h"
#include "ReplacedFile.h"
#include "SysUtils.h"

#include <cannyedge/Errors.h>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Api {
namespace {

[[noreturn]] void ThrowFileError(const std::string& path, int error) {
    throw cannyedge::FileError(path, std::error_code(error, std::generic_category()));
}

// The file opened once, without waiting for a FIFO's writer, and read
// through that descriptor: opening it learns the system's reason when that
// fails, which the platform's message does not carry.
class TOpenedFile {
public:
    explicit TOpenedFile(const std::string& path)
        : Descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
        struct stat status {};
        if (Descriptor < 0 || ::fstat(Descriptor, &status) != 0) {
            const int error = errno;
            Close();
            ThrowFileError(path, error);
        }
        if (S_ISDIR(status.st_mode)) {
            Close();
            ThrowFileError(path, EISDIR);
        }
        // Reads of a pipe or device then block as a plain reader's do.
        if (!S_ISREG(status.st_mode)) {
            ::fcntl(Descriptor, F_SETFL, ::fcntl(Descriptor, F_GETFL) & ~O_NONBLOCK);
        }
    }
    ~TOpenedFile() { Close(); }
    TOpenedFile(const TOpenedFile&) = delete;
    TOpenedFile& operator=(const TOpenedFile&) = delete;

    int Get() const noexcept { return Descriptor; }

private:
    void Close() noexcept {
        if (Descriptor >= 0) {
            ::close(Descriptor);
            Descriptor = -1;
        }
    }

    int Descriptor;
};

} // namespace

TBitmap LoadPicture(const std::string& path) {
    const TOpenedFile file(path);
    Formats::TPictureInput input(::dup(file.Get()), path);
    try {
        return Formats::ReadPicture(input);
    } catch (const EReadError&) {
        // A read that failed, rather than data that ended early.
        if (input.Error() != 0) {
            ThrowFileError(path, input.Error());
        }
        throw;
    }
}

void SavePicture(const std::string& path, const TBitmap& picture) {
    const auto format = Formats::FormatFromFileName(path);
    if (!format) {
        throw std::invalid_argument("cannyedge: " + path +
                                    ": the extension names no format that is written");
    }
    ReplacedFile file(path);
    Formats::WritePicture(file, picture, *format);
    file.Commit();
}

} // namespace Api
