#include "BmpReader.h"

#include "BmpFile.h"
#include "BmpHeaders.h"
#include "BmpPixels.h"
#include "SysUtils.h"

#include <array>

namespace Platform::Bmp {

namespace {

// The one place where a decoder's verdict becomes the platform's exception.
void ThrowOnError(TBmpError error, const std::string& path) {
    switch (error) {
    case TBmpError::None:
        return;
    case TBmpError::CannotOpen:
        throw EFOpenError("Cannot open file " + path);
    case TBmpError::ReadFailed:
    case TBmpError::Truncated:
        throw EReadError("Stream read error");
    case TBmpError::Invalid:
        break;
    }
    throw EInvalidGraphic("Bitmap image is not valid");
}

TBmpError Decode(std::span<const std::uint8_t> file, TBmpImage& image) {
    TBmpLayout layout;
    if (const TBmpError error = ParseHeaders(file, layout); error != TBmpError::None) {
        return error;
    }
    if (layout.PixelOffset > file.size()) {
        return TBmpError::Truncated;
    }
    return DecodePixels(file.subspan(static_cast<std::size_t>(layout.PixelOffset)), layout, image);
}

// Files smaller than this are simply read whole.
constexpr std::uint64_t DirectReadFrom = std::uint64_t{1} << 20;

// Uncompressed pixels straight from the file into the picture, without a copy
// of the file in memory.
TBmpError ReadPlainRows(const TInputFile& input, TBmpLayout& layout, TBmpImage& image) {
    const std::uint64_t needed = PlainPixelBytes(layout);
    if (layout.PixelOffset > input.Size() || input.Size() - layout.PixelOffset < needed) {
        return TBmpError::Truncated;
    }
    TBmpImage decoded = AllocatePlain(layout);
    const TBmpError error = FillPlainRows(
        layout, decoded, [&](std::uint8_t* into, std::uint64_t at, std::size_t bytes) {
            std::size_t got = 0;
            if (input.ReadAt(into, bytes, layout.PixelOffset + at, got) != TBmpError::None) {
                return TBmpError::ReadFailed;
            }
            return got < bytes ? TBmpError::Truncated : TBmpError::None;
        });
    if (error == TBmpError::None) {
        image = std::move(decoded);
    }
    return error;
}

TBmpError DecodeFile(const std::string& path, TBmpImage& image) {
    const TInputFile input(path);
    if (!input.Opened()) {
        return TBmpError::CannotOpen;
    }
    if (input.Regular() && input.Size() >= DirectReadFrom) {
        std::array<std::uint8_t, HeadersReach> prefix{};
        std::size_t got = 0;
        if (input.ReadAt(prefix.data(), prefix.size(), 0, got) != TBmpError::None) {
            return TBmpError::ReadFailed;
        }
        TBmpLayout layout;
        if (const TBmpError error = ParseHeaders({prefix.data(), got}, layout);
            error != TBmpError::None) {
            return error;
        }
        if (layout.Coding == TPixelCoding::Plain) {
            return ReadPlainRows(input, layout, image);
        }
    }
    TFileContents contents;
    if (const TBmpError error = TFileContents::Read(input, contents); error != TBmpError::None) {
        return error;
    }
    return Decode(contents.Bytes(), image);
}

} // namespace

TBmpImage ReadBmp(std::span<const std::uint8_t> file) {
    TBmpImage image;
    ThrowOnError(Decode(file, image), {});
    return image;
}

TBmpImage ReadBmpFile(const std::string& path) {
    TBmpImage image;
    ThrowOnError(DecodeFile(path, image), path);
    return image;
}

} // namespace Platform::Bmp
