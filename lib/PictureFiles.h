// The picture formats behind ReadImage and WriteImage, in one place so that a
// new format is added here alone.
#pragma once

#include "Graphics.h"

#include <string>

namespace Api {

// The picture in the file at path, in any format canny-edge reads (told by
// the content), as a pf24bit picture. Throws cannyedge::FileError when the
// file cannot be opened (it is opened here first, for the system's reason),
// and the platform's exceptions for its content.
TBitmap LoadPicture(const std::string& path);

// Writes picture to the file at path as ReplacedFile does, in the format its
// extension names, as canny-edge writes it. Throws std::invalid_argument for
// an extension that names no format written, cannyedge::FileError, and the
// platform's exceptions.
void SavePicture(const std::string& path, const TBitmap& picture);

} // namespace Api
