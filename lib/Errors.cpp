#include <cannyedge/Errors.h>

namespace cannyedge {

// The destructors are defined here, out of line, so that each class's vtable
// and typeinfo live in the library alone and a catch in the caller's program
// matches what the library throws.

Error::Error(const std::string& message) : std::runtime_error(message) {}

Error::~Error() = default;

FileError::FileError(const std::string& path, std::error_code reason)
    : Error(path + ": " + reason.message()), PathValue(path), ReasonValue(reason) {}

FileError::~FileError() = default;

FormatError::FormatError(const std::string& path, const std::string& problem)
    : Error(path + ": " + problem), PathValue(path) {}

FormatError::~FormatError() = default;

} // namespace cannyedge
