// How a BMP decoder fails; the graphics classes turn it into the exception
// with the platform's message.
#pragma once

namespace Bmp {

enum class Error {
    None,
    // The data ends before its headers, colour table or pixels do:
    // "Stream read error".
    Truncated,
    // The headers describe no picture this reader can hold: "Bitmap image is
    // not valid".
    Invalid,
};

} // namespace Bmp
