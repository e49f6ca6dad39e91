#include "PictureFiles.h"

#include "ReplacedFile.h"

#include <cannyedge/Errors.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Api {
namespace {

// The platform reports a file it cannot open without the system's reason;
// opening it here first finds that reason.
void CheckReadable(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    TBitmap picture;
    picture.LoadFromFile(path);
    picture.SetPixelFormat(pf24bit);
    return picture;
}

void SavePicture(const std::string& path, const TBitmap& picture) {
    ReplacedFile file(path);
    picture.SaveToStream(&file);
    file.Commit();
}

} // namespace Api
