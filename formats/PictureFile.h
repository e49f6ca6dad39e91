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

// The most pixels a picture read whole may have: it is held at 3 bytes a
// pixel (805 MB at this size), and the pictures the platform holds stop here.
// It is the default limit of the formats read whole, and stays their limit
// when a larger one is asked.
inline constexpr std::uint64_t MaxPixels = std::uint64_t{1} << 28;

// How many pixels a picture may have to be read, checked before anything of
// the picture's size is allocated. The formats that are read whole (WebP, and
// a picture that can only be had whole: an interlaced PNG, a rotated JPEG or
// TIFF, a bottom-up BMP from a pipe) hold it in memory and keep at most
// MaxPixels. Those read a few rows at a time need memory for a few rows
// only, so their limit bounds time alone: 2^34 pixels (17 gigapixels) by
// default, some minutes of decoding at the codecs' pace of about 100
// megapixels a second, so that an input whose headers declare an absurd size
// is refused at once rather than decoded for hours.
struct TReadLimits {
    std::uint64_t WholeMaxPixels = MaxPixels;
    std::uint64_t StreamedMaxPixels = std::uint64_t{1} << 34;

    // The same limit for every format: what --max-pixels N asks.
    static TReadLimits All(std::uint64_t maxPixels) noexcept { return {maxPixels, maxPixels}; }
};

// Reads the picture at path. Throws EFOpenError when it cannot be opened, and
// otherwise as the other form.
TBitmap ReadPicture(const std::string& path, const TReadLimits& limits = {});

// Reads the picture that input holds, from its current position, as a stream:
// signature and headers first, then never more than the headers declare. A
// picture of no known format is EInvalidGraphic "Unknown picture format"; an
// empty input EReadError "Stream read error"; a codec's failure an Exception
// whose message names the format ("PNG: ...", "JPEG: ..."), among them a
// picture of more pixels than limits allow, named with its size and the limit.
TBitmap ReadPicture(TPictureInput& input, const TReadLimits& limits = {});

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
