/*
 * Puts together the text and errno of file failures: SystemFileError words its text through
 * WithReason, so ENOENT turns "Cannot create file a.png" into "Cannot create file a.png (No such
 * file or directory)".
 */
#include "FileError.h"

#include <cerrno>
#include <system_error>

ERefusedFile::ERefusedFile(const std::string& fileName, const std::string& text)
    : EFileError(fileName, text, ENOTSUP) {}

std::string WithReason(const std::string& text, int error) {
    if (error == 0) {
        return text;
    }
    // The category's message is strerror's text, obtained thread-safely.
    return text + " (" + std::generic_category().message(error) + ")";
}

EFileError SystemFileError(const std::string& fileName, const std::string& text, int error) {
    return EFileError(fileName, WithReason(text, error), error);
}
