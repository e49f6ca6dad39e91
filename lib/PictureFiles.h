// Picture files as every front end reads and writes them: canny-edge, the
// library's ReadImage and WriteImage, and through them Python.
#pragma once

#include "Graphics.h"
#include "OutputFile.h"
#include "PictureFile.h"
#include "SourceFile.h"
#include "TemporaryNames.h"

#include <string>

namespace Api {

// The picture in source, in any format (told by the content), as a pf24bit
// picture. Throws EFileError about the source when it could not be opened or
// a read failed, with the system's reason; the platform's exceptions for its
// content (EReadError for data that ends early, EInvalidGraphic, a codec's
// Exception).
TBitmap ReadPictureFile(const TSourceFile& source);

// Writes picture to output in format, as a whole (see TOutputFile): a named
// temporary file is entered in listing, when there is one. Throws EFileError
// about the output when it cannot be created or written, and the codec's
// Exception when the format cannot hold the picture.
void WritePictureFile(const TOutputFile& output, const TBitmap& picture,
                      Formats::TPictureFormat format, TTemporaryListing* listing = nullptr);

} // namespace Api
