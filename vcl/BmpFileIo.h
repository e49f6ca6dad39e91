// Whole-file reading and writing for the graphics classes, with the
// platform's exceptions.
#pragma once

#include "BmpImage.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Bmp {

// A file's bytes, read in one go into memory that is not cleared first.
class FileContents {
public:
    std::span<const std::uint8_t> Bytes() const noexcept { return {Data.get(), Size}; }

    // Throws EFOpenError "Cannot open file <path>" when the file cannot be
    // opened or is a folder, EReadError "Stream read error" when reading fails.
    static FileContents Read(const std::string& path);

private:
    PixelBuffer Data;
    std::size_t Size = 0;
};

// Creates or truncates the file and writes bytes to it. Throws EFOpenError
// "Cannot create file <path>" or EWriteError "Stream write error".
void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace Bmp
