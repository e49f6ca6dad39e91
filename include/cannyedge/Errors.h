// The exceptions of the cannyedge library.
//
// Every failure reaches the caller as an exception derived from std::exception:
//
//   std::invalid_argument   an argument breaks a documented precondition (a
//                           negative size, a stride too short for a row,
//                           thresholds out of order, a null pointer...)
//   std::bad_alloc          memory for the pass or a picture could not be had
//   cannyedge::FileError    a file could not be opened, read, created or written;
//                           carries the path and the system's reason (errno)
//   cannyedge::FormatError  a file was read but holds no picture the library
//                           can decode, or a picture cannot be written in the
//                           format asked for
//   cannyedge::Error        base of the two above, and any other failure of the
//                           library (its what() says which)
#pragma once

#include <cannyedge/Export.h>
#include <stdexcept>
#include <string>
#include <system_error>

namespace cannyedge {

// Base of the library's own failures. what() is a message for people.
class CANNYEDGE_EXPORT Error : public std::runtime_error {
public:
    explicit Error(const std::string& message);
    ~Error() override;
    Error(const Error&) = default;
    Error& operator=(const Error&) = default;
};

// A file could not be opened, read, created or written. Reason() is the
// system's error code (std::generic_category, an errno value), for example
// std::errc::no_such_file_or_directory, permission_denied, is_a_directory or
// no_space_on_device; what() names the path and the reason.
class CANNYEDGE_EXPORT FileError : public Error {
public:
    FileError(const std::string& path, std::error_code reason);
    ~FileError() override;
    FileError(const FileError&) = default;
    FileError& operator=(const FileError&) = default;

    const std::string& Path() const noexcept { return PathValue; }
    std::error_code Reason() const noexcept { return ReasonValue; }

private:
    std::string PathValue;
    std::error_code ReasonValue;
};

// A file holds no picture the library can decode: not a picture format it
// knows, damaged, or ending before its pixels do; or a picture cannot be
// written in the format its file's name asks for (a WebP file holds at most
// 16383 pixels a side). what() names the path and the format's complaint.
class CANNYEDGE_EXPORT FormatError : public Error {
public:
    FormatError(const std::string& path, const std::string& problem);
    ~FormatError() override;
    FormatError(const FormatError&) = default;
    FormatError& operator=(const FormatError&) = default;

    const std::string& Path() const noexcept { return PathValue; }

private:
    std::string PathValue;
};

} // namespace cannyedge
