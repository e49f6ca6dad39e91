// One reader per format, each taking the input at its signature. The
// dispatcher in ReadPicture.cpp picks one by the signature.
#pragma once

#include "Graphics.h"

namespace Formats {

class TPictureInput;

TBitmap ReadBmp(TPictureInput& input);
TBitmap ReadPng(TPictureInput& input);
TBitmap ReadJpeg(TPictureInput& input);
TBitmap ReadTiff(TPictureInput& input);
TBitmap ReadWebP(TPictureInput& input);
TBitmap ReadPnm(TPictureInput& input);

} // namespace Formats
