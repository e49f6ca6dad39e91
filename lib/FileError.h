// How the file layer fails: "FILE: TEXT", TEXT being the platform's message
// followed by the system's reason where there is one.
#pragma once

#include "SysUtils.h"

#include <string>

// A failure about one file. Message() is the TEXT part; Error() the errno
// behind it, 0 when the file's content failed rather than the system.
class EFileError : public Exception {
public:
    EFileError(std::string fileName, const std::string& text, int error = 0)
        : Exception(text), FileNameValue(std::move(fileName)), ErrorValue(error) {}
    const std::string& FileName() const noexcept { return FileNameValue; }
    int Error() const noexcept { return ErrorValue; }

private:
    std::string FileNameValue;
    int ErrorValue;
};

// A file the layer will not write or read, whatever the system allows; its
// errno is ENOTSUP.
class ERefusedFile : public EFileError {
public:
    ERefusedFile(const std::string& fileName, const std::string& text);
};

// The output is a terminal, which a picture is never written to.
class ETerminalOutput : public ERefusedFile {
public:
    explicit ETerminalOutput(const std::string& fileName)
        : ERefusedFile(fileName, "Refusing to write a picture to a terminal") {}
};

// The input is a terminal, which a picture is never read from.
class ETerminalInput : public ERefusedFile {
public:
    explicit ETerminalInput(const std::string& fileName)
        : ERefusedFile(fileName, "Refusing to read a picture from a terminal") {}
};

// text followed by " (" the system's description of error ")"; text alone
// when error is 0.
std::string WithReason(const std::string& text, int error);

// EFileError about fileName: text with the reason, and error.
EFileError SystemFileError(const std::string& fileName, const std::string& text, int error);
