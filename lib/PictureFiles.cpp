#include "PictureFiles.h"

#include "PictureFile.h"
#include "ReplacedFile.h"

#include <cannyedge/Errors.h>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Api {
namespace {

// The platform reports a file it cannot open without the system's reason;
// opening it here first finds that reason.
void CheckReadable(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int error = descriptor < 0 ? errno : 0;
    struct stat status {};
    if (descriptor >= 0 && ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        error = EISDIR;
    }
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    if (error != 0) {
        throw cannyedge::FileError(path, std::error_code(error, std::generic_category()));
    }
}

} // namespace

TBitmap LoadPicture(const std::string& path) {
    CheckReadable(path);
    return Formats::ReadPicture(path);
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
