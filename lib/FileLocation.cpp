#include "FileLocation.h"

#include "FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

// As many links as Linux follows when it opens a path.
constexpr int MaxLinks = 40;

// The text of the link at path; empty with errno set when it cannot be read.
std::string ReadLink(const std::string& path, std::size_t expected) {
    std::vector<char> buffer(expected + 1);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // A link changed to a longer one meanwhile fills the buffer: try again.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return {buffer.data(), static_cast<std::size_t>(length)};
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

TFileLocation LocateFile(const std::string& path) {
    const auto fail = [&path](int error) {
        return SystemFileError(path, "Cannot create file " + path, error);
    };
    if (path.empty()) {
        throw fail(ENOENT);
    }
    std::string reached = path;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(reached.c_str(), &status) != 0) {
            if (errno == ENOENT) {
                break;
            }
            throw fail(errno);
        }
        if (!S_ISLNK(status.st_mode)) {
            break;
        }
        if (links == MaxLinks) {
            throw fail(ELOOP);
        }
        errno = 0;
        std::string target = ReadLink(reached, static_cast<std::size_t>(status.st_size));
        if (target.empty()) {
            throw fail(errno != 0 ? errno : ENOENT);
        }
        // A relative link is read from the folder the link lies in.
        const std::size_t slash = reached.rfind('/');
        reached = target.front() == '/' || slash == std::string::npos
                      ? std::move(target)
                      : reached.substr(0, slash + 1) + target;
    }

    const std::size_t slash = reached.rfind('/');
    TFileLocation location;
    location.Name = slash == std::string::npos ? reached : reached.substr(slash + 1);
    if (location.Name.empty() || location.Name == "." || location.Name == "..") {
        throw fail(EISDIR);
    }
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : reached.substr(0, slash);
    location.Folder = TFileHandle(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!location.Folder.IsOpen()) {
        throw fail(errno);
    }
    return location;
}
