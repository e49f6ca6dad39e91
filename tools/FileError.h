// Failures the tool reports per file: "FILE: TEXT", TEXT being the platform's
// message followed by the system's reason where there is one.
#pragma once

#include "SysUtils.h"

#include <string>

// A failure about one file. Message() is the TEXT part.
class EFileError : public Exception {
public:
    EFileError(std::string fileName, const std::string& text)
        : Exception(text), FileNameValue(std::move(fileName)) {}
    const std::string& FileName() const noexcept { return FileNameValue; }

private:
    std::string FileNameValue;
};

// The output is a terminal, which a picture is never written to.
class ETerminalOutput : public EFileError {
public:
    explicit ETerminalOutput(const std::string& fileName)
        : EFileError(fileName, "Refusing to write a picture to a terminal") {}
};

// The input is a terminal, which a picture is never read from.
class ETerminalInput : public EFileError {
public:
    explicit ETerminalInput(const std::string& fileName)
        : EFileError(fileName, "Refusing to read a picture from a terminal") {}
};

// text followed by " (" the system's description of error ")"; text alone
// when error is 0.
std::string WithReason(const std::string& text, int error);
