/*
 * Opens an input for reading, then records its identity and any errno; a folder gets both an
 * identity and EISDIR.
 */
#include "SourceFile.h"

#include <cerrno>
#include <fcntl.h>

TSourceFile::TSourceFile(const std::string& name)
    : File(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
    struct stat status {};
    if (!File.IsOpen() || ::fstat(File.Get(), &status) != 0) {
        ErrorValue = errno;
        return;
    }
    IdValue = TFileId::Of(status);
    if (S_ISDIR(status.st_mode)) {
        ErrorValue = EISDIR;
    }
}
