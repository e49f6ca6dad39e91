// The picture formats behind ReadImage and WriteImage, in one place so that a
// new format is added here alone.
#pragma once

#include "Graphics.h"

#include <string>

namespace Api {

// The picture in the file at path, as a pf24bit picture: a regular file, or a
// FIFO, pipe or device read as a stream no further than its headers declare.
// Throws cannyedge::FileError when the file cannot be opened or a read fails
// (with the system's reason), and the platform's exceptions for its content.
TBitmap LoadPicture(const std::string& path);

// Writes picture to the file at path as ReplacedFile does. Throws
// cannyedge::FileError, and the platform's exceptions.
void SavePicture(const std::string& path, const TBitmap& picture);

} // namespace Api
