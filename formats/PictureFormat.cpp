// Format names and extensions, and the writer each format goes to.

#include "FormatWriters.h"
#include "PictureFile.h"
#include "SysUtils.h"

#include <array>
#include <string_view>

namespace Formats {

namespace {

struct TFormatName {
    std::string_view Name;
    TPictureFormat Format;
};

// Every name a format goes by, as an extension (without the dot) and as a
// --format value. The first name of a format is its usual extension.
constexpr std::array<TFormatName, 12> Names{{
    {"bmp", TPictureFormat::Bmp},
    {"png", TPictureFormat::Png},
    {"jpg", TPictureFormat::Jpeg},
    {"jpeg", TPictureFormat::Jpeg},
    {"tif", TPictureFormat::Tiff},
    {"tiff", TPictureFormat::Tiff},
    {"webp", TPictureFormat::WebP},
    {"pbm", TPictureFormat::Pbm},
    // Any PNM reader takes a PBM, the smallest exact form of an edge map.
    {"pnm", TPictureFormat::Pbm},
    {"pgm", TPictureFormat::Pgm},
    {"ppm", TPictureFormat::Ppm},
    {"dib", TPictureFormat::Bmp},
}};

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

} // namespace

std::optional<TPictureFormat> FormatFromName(std::string_view name) {
    const std::string lower = AsciiLower(name);
    for (const auto& entry : Names) {
        if (entry.Name == lower) {
            return entry.Format;
        }
    }
    return std::nullopt;
}

std::optional<TPictureFormat> FormatFromFileName(const std::string& fileName) {
    const std::string extension = ExtractFileExt(fileName);
    if (extension.empty()) {
        return TPictureFormat::Bmp;
    }
    return FormatFromName(std::string_view(extension).substr(1));
}

std::string FormatExtension(TPictureFormat format) {
    for (const auto& entry : Names) {
        if (entry.Format == format) {
            // Built by appending: GCC 12 warns falsely about "." + std::string.
            return std::string(".").append(entry.Name);
        }
    }
    return ".bmp";
}

std::string WrittenFormatNames() {
    std::string names;
    for (const auto& entry : Names) {
        // A format's first name is its usual one.
        if (FormatExtension(entry.Format).substr(1) == entry.Name) {
            names.append(names.empty() ? "" : ", ").append(entry.Name);
        }
    }
    return names;
}

void WritePicture(TStream& stream, const TBitmap& edgeMap, TPictureFormat format) {
    if (edgeMap.Empty()) {
        throw Exception("Cannot save an empty bitmap");
    }
    if (edgeMap.PixelFormat() != pf24bit) {
        TBitmap converted(edgeMap);
        converted.SetPixelFormat(pf24bit);
        WritePicture(stream, converted, format);
        return;
    }
    switch (format) {
    case TPictureFormat::Bmp:
        edgeMap.SaveToStream(&stream);
        return;
    case TPictureFormat::Png:
        WritePng(stream, edgeMap);
        return;
    case TPictureFormat::Jpeg:
        WriteJpeg(stream, edgeMap);
        return;
    case TPictureFormat::Tiff:
        WriteTiff(stream, edgeMap);
        return;
    case TPictureFormat::WebP:
        WriteWebP(stream, edgeMap);
        return;
    case TPictureFormat::Pbm:
        WritePnm(stream, edgeMap, 4);
        return;
    case TPictureFormat::Pgm:
        WritePnm(stream, edgeMap, 5);
        return;
    case TPictureFormat::Ppm:
        WritePnm(stream, edgeMap, 6);
        return;
    }
}

} // namespace Formats
