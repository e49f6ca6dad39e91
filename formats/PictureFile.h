// Pictures in the common file formats: read into the 24-bit picture the
// detection pass takes, and edge maps written out in any of them.
//
// Reading decides the format by the file's content, never its name. Every
// picture becomes pf24bit by one rule: grey as R = G = B; alpha dropped;
// 16-bit samples scaled as round(v * 255 / 65535); palettes expanded; CMYK as
// R = (255 - C)(255 - K) / 255 (and so for G and B), rounded. A JPEG's EXIF
// orientation is applied, as OpenCV's imread does by default.
#pragma once

#include "Classes.h"
#include "Graphics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Formats {

class TPictureInput;

enum class TPictureFormat { Bmp, Png, Jpeg, Tiff, WebP, Pbm, Pgm, Ppm };

// No picture larger than this many pixels is read, in any format; the size is
// checked before anything of the picture's size is allocated.
inline constexpr std::uint64_t MaxPixels = std::uint64_t{1} << 28;

// Reads the picture at path. Throws EFOpenError when it cannot be opened, and
// otherwise as the other form.
TBitmap ReadPicture(const std::string& path);

// Reads the picture that input holds, from its current position, as a stream:
// signature and headers first, then never more than the headers declare. A
// picture of no known format is EInvalidGraphic "Unknown picture format"; an
// empty input EReadError "Stream read error"; a codec's failure an Exception
// whose message names the format ("PNG: ...", "JPEG: ...").
TBitmap ReadPicture(TPictureInput& input);

// Writes an edge map (black and white pixels) to stream in format. Grey
// formats take each pixel's luminance; one-bit formats white where it is at
// least 128. BMP is the 24-bit file TBitmap::SaveToStream writes. Throws
// EWriteError when the stream fails, Exception when the codec does.
void WritePicture(TStream& stream, const TBitmap& edgeMap, TPictureFormat format);

// The format an output name asks for by its extension, in any letter case;
// a name without an extension is BMP. Nothing when the extension names no
// format that is written.
std::optional<TPictureFormat> FormatFromFileName(const std::string& fileName);

// The format a --format value names ("png", "JPG", "tif", ...), or nothing.
std::optional<TPictureFormat> FormatFromName(std::string_view name);

// The usual extension of a format's files, dot included: ".png".
std::string FormatExtension(TPictureFormat format);

// The usual names of the formats written, for messages: "bmp, png, jpg, ...".
std::string WrittenFormatNames();

} // namespace Formats
