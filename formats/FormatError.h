// How the format readers and writers fail: Exceptions of the platform family
// whose message names the format.
#pragma once

#include "SysUtils.h"

#include <string>

namespace Formats {

// The codec found the data wrong: "PNG: <its message>".
[[noreturn]] inline void ThrowInvalid(const char* format, const std::string& text) {
    throw EInvalidGraphic(std::string(format) + ": " + text);
}

// The data ends before the picture does: "PNG: the file is truncated".
[[noreturn]] inline void ThrowTruncated(const char* format) {
    throw EReadError(std::string(format) + ": the file is truncated");
}

} // namespace Formats
