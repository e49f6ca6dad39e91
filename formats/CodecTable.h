// The codecs that need Debian's codec libraries (PNG, JPEG, TIFF, WebP) as the
// shared module cannyedge-codecs hands them over: one table of functions,
// returned by the one symbol the module exports, CannyEdgeCodecs.
//
// The module links its own copies of the platform layer and TPictureInput, so
// the program and the module pass TBitmap, TStream and TPictureInput objects
// to each other by layout: a module is used only by the build it comes from
// (its file name carries the version, and Build must match).
#pragma once

#include "Classes.h"
#include "Graphics.h"

namespace Formats {

class TPictureInput;

struct TCodecTable {
    // CANNY_CODECS_BUILD of the module's build; the loader refuses another.
    const char* Build;
    TBitmap (*ReadPng)(TPictureInput& input);
    TBitmap (*ReadJpeg)(TPictureInput& input);
    TBitmap (*ReadTiff)(TPictureInput& input);
    TBitmap (*ReadWebP)(TPictureInput& input);
    void (*WritePng)(TStream& stream, const TBitmap& edgeMap);
    void (*WriteJpeg)(TStream& stream, const TBitmap& edgeMap);
    void (*WriteTiff)(TStream& stream, const TBitmap& edgeMap);
    void (*WriteWebP)(TStream& stream, const TBitmap& edgeMap);
};

// The name of the function the module exports, of type TCodecEntry.
inline constexpr const char* CodecEntryName = "CannyEdgeCodecs";
using TCodecEntry = const TCodecTable* (*)() noexcept;

} // namespace Formats
