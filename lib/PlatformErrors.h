// The platform layer reports failures with its own exception family; callers
// of the library see only the documented ones.
#pragma once

#include <string>
#include <utility>

namespace Api {

// Called inside a catch block: rethrows the exception being handled as the
// library's own. EOutOfMemory becomes std::bad_alloc; the file layer's
// EFileError, FileError with its errno (ENOTSUP for a file it refuses); a
// file that is cut short, not a valid picture or refused by a codec,
// FormatError; any other platform failure, Error with its message.
// path names the file the failure concerns (empty when none does).
// Exceptions from outside the platform layer go on unchanged.
[[noreturn]] void RethrowAsApiError(const std::string& path);

// Runs operation with the platform's failures turned into the library's.
template <class Operation>
decltype(auto) Translating(const std::string& path, Operation&& operation) {
    try {
        return std::forward<Operation>(operation)();
    } catch (...) {
        RethrowAsApiError(path);
    }
}

} // namespace Api
