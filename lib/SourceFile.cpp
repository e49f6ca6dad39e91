#include "SourceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

TSourceFile::TSourceFile(const std::string& name)
    : TSourceFile(name, ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
    // Opened without blocking only so as not to wait for a FIFO's writer
    // here; reads block as a plain reader's do.
    struct stat status {};
    if (File.IsOpen() && ::fstat(File.Get(), &status) == 0 && !S_ISREG(status.st_mode)) {
        const int flags = ::fcntl(File.Get(), F_GETFL);
        if (flags >= 0) {
            ::fcntl(File.Get(), F_SETFL, flags & ~O_NONBLOCK);
        }
    }
}

TSourceFile TSourceFile::StandardInput(const std::string& name) {
    // A descriptor of its own, which reads standard input's file from where
    // it stands and closes like any other. Its flags are shared with other
    // processes and stay as they are.
    return TSourceFile(name, ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
}

TSourceFile::TSourceFile(const std::string& name, int descriptor)
    : File(descriptor), NameValue(name) {
    struct stat status {};
    if (!File.IsOpen() || ::fstat(File.Get(), &status) != 0) {
        ErrorValue = errno;
        File = TFileHandle();
        return;
    }
    IdValue = TFileId::Of(status);
    if (S_ISDIR(status.st_mode)) {
        ErrorValue = EISDIR;
        File = TFileHandle();
    }
}
