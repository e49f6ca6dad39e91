// libtiff opened over our own data: a regular file read in place, bytes in
// memory, or a temporary file that a TIFF is written to. libtiff reports
// failures through handlers and return codes (no longjmp); the handlers here
// keep the first error message for the exception.
#pragma once

#include "TemporaryFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tiffio.h>
#include <vector>

namespace Formats {

class TPictureInput;

// Where libtiff's reads, writes and seeks go.
struct TTiffData {
    // Read through PositionedRead when set; otherwise read and written in
    // File when it is open (not -1); otherwise Bytes is the file.
    const TPictureInput* Input = nullptr;
    std::uint64_t InputSize = 0;
    int File = -1;
    std::uint64_t FileSize = 0;
    std::vector<std::uint8_t> Bytes;
    std::uint64_t Position = 0;
    // The first error libtiff reported, "" while none.
    std::string Error;

    std::uint64_t Size() const noexcept {
        return Input != nullptr ? InputSize : File >= 0 ? FileSize : Bytes.size();
    }
};

struct TiffCloser {
    void operator()(TIFF* tiff) const noexcept { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens data with mode ("r" or "w"). Nothing when libtiff refuses it, with
// the reason in data.Error.
TiffHandle OpenTiff(TTiffData& data, const char* mode);

// libtiff's error, or fallback when it gave none.
std::string TiffError(const TTiffData& data, const char* fallback);

} // namespace Formats
