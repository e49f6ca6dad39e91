// Files with no name, for writers whose files are put together out of
// order (TIFF, BMP) before they go to a stream in order.
#pragma once

#include "Classes.h"

#include <cstdint>
#include <string>

namespace Formats {

// A file with no name in the folder for temporary files, read and written,
// gone once closed. Throws EFOpenError with what it is for ("for a TIFF read
// from a pipe") when it cannot be made.
int OpenUnnamedTemporaryFile(const std::string& purpose);

// All count bytes of from at offset; throws EWriteError naming what the file
// is for when they cannot be written (the disk is full).
void WriteAt(int file, const void* from, std::size_t count, std::uint64_t offset,
             const std::string& purpose);

// The first size bytes of file to stream, a megabyte at a time. Throws
// EWriteError naming what the file is for when they cannot be read back, and
// as stream throws.
void CopyToStream(int file, std::uint64_t size, TStream& stream, const std::string& purpose);

} // namespace Formats
