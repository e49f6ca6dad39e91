// One reader per format, each taking the input at its signature and refusing
// a picture of more pixels than limits allow for the way it reads. The
// dispatcher in ReadPicture.cpp picks one by the signature.
#pragma once

#include "Graphics.h"
#include "PictureFile.h"
#include "RowStreams.h"

#include <memory>

namespace Formats {

class TPictureInput;

TBitmap ReadBmp(TPictureInput& input, const TReadLimits& limits);
TBitmap ReadPng(TPictureInput& input, const TReadLimits& limits);
TBitmap ReadJpeg(TPictureInput& input, const TReadLimits& limits);
TBitmap ReadTiff(TPictureInput& input, const TReadLimits& limits);
TBitmap ReadWebP(TPictureInput& input, const TReadLimits& limits);
TBitmap ReadPnm(TPictureInput& input, const TReadLimits& limits);

// Readers that hand out a picture's rows as they are decoded.
std::unique_ptr<TRowReader> OpenTiffRowReader(TPictureInput& input, const TReadLimits& limits);
std::unique_ptr<TRowReader> OpenJpegRowReader(TPictureInput& input, const TReadLimits& limits);

} // namespace Formats
