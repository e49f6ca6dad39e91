// The system utilities of the platform layer: the exception family and the
// file-name and text helpers the program uses.
#pragma once

#include <stdexcept>
#include <string>

// Base of every failure the platform layer reports. The message is the text
// shown to the user as it stands.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A file could not be opened: "Cannot open file %s".
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A stream ended before the data it had to hold: "Stream read error".
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// A file holds no valid picture: "Bitmap image is not valid".
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// Memory for a picture or a plane could not be obtained.
class EOutOfMemory : public Exception {
public:
    using Exception::Exception;
};

// Writing a file failed.
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// The extension of a file name: from its last "." to the end, dot included,
// when that "." comes after the last path delimiter; the empty string otherwise.
std::string ExtractFileExt(const std::string& fileName);

// The text in lower case by the rules of the current locale (UTF-8 aware).
std::string AnsiLowerCase(const std::string& text);
