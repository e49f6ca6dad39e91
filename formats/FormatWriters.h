// One writer per output format; WritePicture picks one.
#pragma once

#include "Classes.h"
#include "Graphics.h"

namespace Formats {

void WritePng(TStream& stream, const TBitmap& edgeMap);
void WriteJpeg(TStream& stream, const TBitmap& edgeMap);
void WriteTiff(TStream& stream, const TBitmap& edgeMap);
void WriteWebP(TStream& stream, const TBitmap& edgeMap);
// kind 4 (PBM), 5 (PGM) or 6 (PPM), binary.
void WritePnm(TStream& stream, const TBitmap& edgeMap, int kind);

} // namespace Formats
