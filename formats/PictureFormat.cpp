// Format names and extensions, and the writer each format goes to, whole
// or a row at a time.

#include "FormatError.h"
#include "FormatRows.h"
#include "FormatWriters.h"
#include "PictureFile.h"
#include "SysUtils.h"

#include <array>
#include <memory>
#include <string>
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

namespace {

// The encoder of a format written a row at a time, or nothing for one
// written whole.
std::unique_ptr<TRowEncoder> NewEncoder(TStream& stream, TPictureFormat format, int width,
                                        int height) {
    switch (format) {
    case TPictureFormat::Png:
        return NewPngEncoder(stream, width, height);
    case TPictureFormat::Pbm:
        return NewPnmEncoder(stream, width, height, 4);
    case TPictureFormat::Pgm:
        return NewPnmEncoder(stream, width, height, 5);
    case TPictureFormat::Ppm:
        return NewPnmEncoder(stream, width, height, 6);
    case TPictureFormat::Bmp:
    case TPictureFormat::Jpeg:
    case TPictureFormat::Tiff:
    case TPictureFormat::WebP:
        break;
    }
    return nullptr;
}

// The map's rows through the format's encoder as they come: the writer holds
// a row at most, besides what the codec holds.
class TEncodedRows final : public TRowWriter {
public:
    TEncodedRows(std::unique_ptr<TRowEncoder> encoder, const char* format, int height)
        : Encoder(std::move(encoder)), Rows(format, height) {}

    void Write(const std::uint8_t* rows, std::ptrdiff_t pitch, int count) override {
        Rows.Take(count);
        for (int i = 0; i < count; ++i) {
            Encoder->Encode(rows + i * pitch, TRowPixels::Grey);
        }
    }
    void Finish() override { Rows.CheckComplete(); }

private:
    std::unique_ptr<TRowEncoder> Encoder;
    TRowCount Rows;
};

// WebP's library encodes a whole picture (of at most 16383 pixels a side):
// the map is held as the 24-bit picture and written by the whole writer.
class TWebPMap final : public TRowWriter {
public:
    TWebPMap(TStream& stream, int width, int height) : Stream(stream), Rows("WebP", height) {
        Map.SetPixelFormat(pf24bit);
        Map.SetSize(width, height);
    }

    void Write(const std::uint8_t* rows, std::ptrdiff_t pitch, int count) override {
        const int first = Rows.Taken();
        Rows.Take(count);
        const auto width = static_cast<std::size_t>(Map.Width());
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* from = rows + i * pitch;
            std::uint8_t* to = Map.ScanLine(first + i);
            for (std::size_t x = 0; x < width; ++x, to += 3) {
                to[0] = to[1] = to[2] = from[x];
            }
        }
    }
    void Finish() override {
        Rows.CheckComplete();
        WriteWebP(Stream, Map);
    }

private:
    TStream& Stream;
    TRowCount Rows;
    TBitmap Map;
};

} // namespace

std::unique_ptr<TRowWriter> OpenRowWriter(TStream& stream, TPictureFormat format, int width,
                                          int height) {
    if (width <= 0 || height <= 0) {
        throw Exception("Cannot save an empty bitmap");
    }
    if (std::unique_ptr<TRowEncoder> encoder = NewEncoder(stream, format, width, height)) {
        return std::make_unique<TEncodedRows>(
            std::move(encoder), format == TPictureFormat::Png ? "PNG" : "PNM", height);
    }
    if (format == TPictureFormat::Jpeg) {
        return OpenJpegRowWriter(stream, width, height);
    }
    if (format == TPictureFormat::Tiff) {
        return OpenTiffRowWriter(stream, width, height);
    }
    if (format == TPictureFormat::Bmp) {
        return OpenBmpRowWriter(stream, width, height);
    }
    // Refused before the pass has made a map the format cannot hold.
    CheckWebPSize(width, height);
    return std::make_unique<TWebPMap>(stream, width, height);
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
    if (const std::unique_ptr<TRowEncoder> encoder =
            NewEncoder(stream, format, edgeMap.Width(), edgeMap.Height())) {
        for (int y = 0; y < edgeMap.Height(); ++y) {
            encoder->Encode(edgeMap.ScanLine(y), TRowPixels::Bgr);
        }
        return;
    }
    switch (format) {
    case TPictureFormat::Bmp:
        edgeMap.SaveToStream(&stream);
        return;
    case TPictureFormat::Png:
    case TPictureFormat::Pbm:
    case TPictureFormat::Pgm:
    case TPictureFormat::Ppm:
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
    }
}

} // namespace Formats
