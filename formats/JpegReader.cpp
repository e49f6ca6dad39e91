// JPEG through libjpeg-turbo's TurboJPEG interface, which reports failures by
// return codes (no longjmp). It decodes from memory: the headers are walked
// as they stream in, and once the frame header gives the picture's size, the
// rest is read up to a bound that size sets.

#include "FormatError.h"
#include "FormatReaders.h"
#include "Orientation.h"
#include "PictureInput.h"
#include "PictureRows.h"

#include <cstring>
#include <memory>
#include <string>
#include <turbojpeg.h>
#include <vector>

namespace Formats {

namespace {

constexpr const char* Format = "JPEG";

// Segments before the frame header (EXIF, colour profiles, ...) may take at
// most this much.
constexpr std::size_t HeaderLimit = std::size_t{64} << 20;
constexpr std::size_t MaxFillBytes = 4096;
// The entropy-coded data of a picture is at most this many times the size of
// its samples, plus a constant for tables and trailing segments. Generous: a
// progressive file at quality 100 stays well under one times.
constexpr std::uint64_t CodedPerSample = 4;
constexpr std::uint64_t CodedSlack = std::uint64_t{16} << 20;

struct HandleDeleter {
    void operator()(void* handle) const noexcept { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleDeleter>;

// The file's bytes up to the end of the frame header, and what the segments
// before it said.
struct THeaders {
    std::vector<std::uint8_t> Bytes;
    std::uint64_t Samples = 0;
    // Where the first EXIF block lies in Bytes, if any.
    std::size_t ExifAt = 0;
    std::size_t ExifSize = 0;
    // An Adobe segment: CMYK samples are stored inverted.
    bool Adobe = false;
};

void ReadInto(TPictureInput& input, std::vector<std::uint8_t>& bytes, std::size_t count) {
    const std::size_t at = bytes.size();
    bytes.resize(at + count);
    if (input.Read(bytes.data() + at, count) < count) {
        ThrowTruncated(Format);
    }
}

bool IsFrameHeader(std::uint8_t marker) noexcept {
    // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

THeaders ReadHeaders(TPictureInput& input) {
    THeaders headers;
    ReadInto(input, headers.Bytes, 2); // SOI, checked by the caller's signature
    for (;;) {
        ReadInto(input, headers.Bytes, 2);
        std::uint8_t marker = headers.Bytes.back();
        if (headers.Bytes[headers.Bytes.size() - 2] != 0xFF) {
            ThrowInvalid(Format, "no marker where a segment should begin");
        }
        // Fill bytes: 0xFF before the marker code, a few in real files.
        for (std::size_t fill = 0; marker == 0xFF; ++fill) {
            if (fill > MaxFillBytes) {
                ThrowInvalid(Format, "too many fill bytes before a marker");
            }
            ReadInto(input, headers.Bytes, 1);
            marker = headers.Bytes.back();
        }
        ReadInto(input, headers.Bytes, 2);
        const std::size_t length =
            std::size_t{headers.Bytes[headers.Bytes.size() - 2]} << 8 | headers.Bytes.back();
        if (length < 2) {
            ThrowInvalid(Format, "a segment is shorter than its length field");
        }
        if (headers.Bytes.size() + length > HeaderLimit) {
            ThrowInvalid(Format, "the headers are too long");
        }
        const std::size_t payload = headers.Bytes.size();
        ReadInto(input, headers.Bytes, length - 2);
        const std::uint8_t* data = headers.Bytes.data() + payload;
        if (IsFrameHeader(marker)) {
            if (length < 8) {
                ThrowInvalid(Format, "the frame header is too short");
            }
            const std::uint64_t height = std::uint64_t{data[1]} << 8 | data[2];
            const std::uint64_t width = std::uint64_t{data[3]} << 8 | data[4];
            CheckPictureSize(Format, width, height);
            headers.Samples = width * height * data[5];
            return headers;
        }
        if (marker == 0xE1 && headers.ExifSize == 0 && length - 2 >= 6 &&
            std::memcmp(data, "Exif\0\0", 6) == 0) {
            headers.ExifAt = payload + 6;
            headers.ExifSize = length - 2 - 6;
        }
        if (marker == 0xEE && length - 2 >= 5 && std::memcmp(data, "Adobe", 5) == 0) {
            headers.Adobe = true;
        }
        if (marker == 0xD9 || marker == 0xDA) {
            ThrowInvalid(Format, "no frame header before the picture data");
        }
    }
}

// TurboJPEG returns -1 after a fatal error and after a mere warning alike,
// with the last message, and its error code cannot tell them apart once a
// warning has come first (a truncated file warns "Premature end of JPEG file"
// and then fails on the fake end it inserts). So only the warnings that
// leave a whole picture, and that other readers shrug off, are let through:
// stray bytes between segments, and an unknown Adobe colour transform.
bool HarmlessWarning(const std::string& message) {
    return message.find("extraneous bytes before marker") != std::string::npos ||
           message.find("Unknown Adobe color transform code") != std::string::npos;
}

void CheckDecode(int result, void* handle) {
    if (result == 0) {
        return;
    }
    const std::string message = tjGetErrorStr2(handle);
    if (tjGetErrorCode(handle) == TJERR_WARNING && HarmlessWarning(message)) {
        return;
    }
    ThrowInvalid(Format, message);
}

void DecodeCmyk(void* handle, const std::vector<std::uint8_t>& file, TBitmap& picture,
                bool inverted) {
    const int width = picture.Width();
    const int height = picture.Height();
    std::vector<std::uint8_t> cmyk(std::size_t(width) * std::size_t(height) * 4);
    CheckDecode(tjDecompress2(handle, file.data(), file.size(), cmyk.data(), width, 0, height,
                              TJPF_CMYK, 0),
                handle);
    const std::uint8_t flip = inverted ? 255 : 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = cmyk.data() + std::size_t(y) * std::size_t(width) * 4;
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < width; ++x, from += 4, row += 3) {
            const std::uint8_t black = from[3] ^ flip;
            row[0] = InkToLight(from[2] ^ flip, black);
            row[1] = InkToLight(from[1] ^ flip, black);
            row[2] = InkToLight(from[0] ^ flip, black);
        }
    }
}

void DecodeBgr(void* handle, const std::vector<std::uint8_t>& file, TBitmap& picture) {
    const int width = picture.Width();
    const int height = picture.Height();
    const TRowLayout rows = EvenRows(picture);
    if (rows.First != nullptr) {
        CheckDecode(tjDecompress2(handle, file.data(), file.size(), rows.First, width,
                                  static_cast<int>(rows.Pitch), height, TJPF_BGR,
                                  rows.BottomUp ? TJFLAG_BOTTOMUP : 0),
                    handle);
        return;
    }
    std::vector<std::uint8_t> bgr(std::size_t(width) * std::size_t(height) * 3);
    CheckDecode(
        tjDecompress2(handle, file.data(), file.size(), bgr.data(), width, 0, height, TJPF_BGR, 0),
        handle);
    for (int y = 0; y < height; ++y) {
        std::memcpy(picture.ScanLine(y), bgr.data() + std::size_t(y) * std::size_t(width) * 3,
                    std::size_t(width) * 3);
    }
}

} // namespace

TBitmap ReadJpeg(TPictureInput& input) {
    THeaders headers = ReadHeaders(input);
    std::vector<std::uint8_t> file = std::move(headers.Bytes);
    bool overLimit = false;
    const std::uint64_t limit = headers.Samples * CodedPerSample + CodedSlack;
    std::vector<std::uint8_t> rest = input.ReadRest(static_cast<std::size_t>(limit), overLimit);
    if (overLimit) {
        ThrowInvalid(Format, "the file is longer than a picture of its size can need");
    }
    file.insert(file.end(), rest.begin(), rest.end());
    rest = {};

    const Handle handle(tjInitDecompress());
    if (!handle) {
        throw EOutOfMemory("Out of memory");
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle.get(), file.data(), file.size(), &width, &height, &subsampling,
                            &colorspace) != 0) {
        ThrowInvalid(Format, tjGetErrorStr2(handle.get()));
    }
    TBitmap picture =
        NewPicture(Format, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        DecodeCmyk(handle.get(), file, picture, headers.Adobe);
    } else {
        DecodeBgr(handle.get(), file, picture);
    }
    const int orientation = headers.ExifSize == 0
                                ? 1
                                : ExifOrientation({file.data() + headers.ExifAt, headers.ExifSize});
    file = {};
    return ApplyOrientation(std::move(picture), orientation);
}

} // namespace Formats
