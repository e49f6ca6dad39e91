// WebP through libwebp, decoded from memory. The RIFF chunks are read as they
// come: the headers, then only the picture's own chunk (VP8 or VP8L) is kept,
// after its size and what decoding it takes are checked; metadata and the
// alpha channel, which the 24-bit picture drops, are skipped unread.

#include "FormatError.h"
#include "FormatReaders.h"
#include "PictureInput.h"
#include "PictureRows.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include <webp/decode.h>

namespace Formats {

namespace {

constexpr const char* Format = "WebP";

// "RIFF", the length of what follows, "WEBP".
constexpr std::size_t RiffHeaderSize = 12;
constexpr std::size_t ChunkHeaderSize = 8;
// Enough of a picture chunk for the size it holds.
constexpr std::size_t FeaturesPrefix = 64;
// The extended header is 10 bytes; a longer one is read up to this.
constexpr std::uint32_t MaxExtendedHeader = 1024;
// libwebp decodes a lossless picture into a whole picture of 4 bytes a pixel
// of its own before it hands over the rows.
constexpr std::uint64_t LosslessBytesPerPixel = 4;

const char* StatusText(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
        return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
        return "the picture data is corrupt";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "the picture uses a feature that is not read";
    case VP8_STATUS_SUSPENDED:
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "the picture data is truncated";
    case VP8_STATUS_USER_ABORT:
        return "decoding aborted";
    case VP8_STATUS_OK:
        break;
    }
    return "unknown error";
}

std::uint32_t Little32(const std::uint8_t* bytes) noexcept {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

std::uint32_t Little24(const std::uint8_t* bytes) noexcept {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16;
}

void PutLittle32(std::uint8_t* bytes, std::uint32_t value) noexcept {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void ReadExactly(TPictureInput& input, std::uint8_t* into, std::size_t count) {
    if (input.Read(into, count) < count) {
        ThrowTruncated(Format);
    }
}

void Skip(TPictureInput& input, std::uint64_t count) {
    std::uint8_t scrap[4096];
    while (count > 0) {
        const std::size_t part =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scrap));
        ReadExactly(input, scrap, part);
        count -= part;
    }
}

// Frees what the decoder may have allocated for its output.
struct TDecoderConfig : WebPDecoderConfig {
    TDecoderConfig() {
        if (!WebPInitDecoderConfig(this)) {
            ThrowInvalid(Format, "the library does not match its headers");
        }
    }
    ~TDecoderConfig() { WebPFreeDecBuffer(&output); }
    TDecoderConfig(const TDecoderConfig&) = delete;
    TDecoderConfig& operator=(const TDecoderConfig&) = delete;
};

void Decode(const std::uint8_t* file, std::size_t size, TBitmap& picture) {
    const int width = picture.Width();
    const int height = picture.Height();
    TDecoderConfig config;
    config.output.colorspace = MODE_BGR;
    config.output.is_external_memory = 1;
    const TRowLayout rows = EvenRows(picture);
    std::vector<std::uint8_t> whole;
    if (rows.First != nullptr) {
        config.options.flip = rows.BottomUp ? 1 : 0;
        config.output.u.RGBA.rgba = rows.First;
        config.output.u.RGBA.stride = static_cast<int>(rows.Pitch);
        config.output.u.RGBA.size =
            static_cast<std::size_t>(rows.Pitch) * std::size_t(height - 1) + std::size_t(width) * 3;
    } else {
        whole.resize(std::size_t(width) * std::size_t(height) * 3);
        config.output.u.RGBA.rgba = whole.data();
        config.output.u.RGBA.stride = width * 3;
        config.output.u.RGBA.size = whole.size();
    }
    const VP8StatusCode status = WebPDecode(file, size, &config);
    if (status != VP8_STATUS_OK) {
        ThrowInvalid(Format, StatusText(status));
    }
    if (!whole.empty()) {
        for (int y = 0; y < height; ++y) {
            std::memcpy(picture.ScanLine(y), whole.data() + std::size_t(y) * std::size_t(width) * 3,
                        std::size_t(width) * 3);
        }
    }
}

// The picture chunk, read after its header: its bytes as a file of that one
// chunk, which libwebp decodes as it would the whole file.
TBitmap ReadPictureChunk(TPictureInput& input, const std::uint8_t* chunkHeader,
                         std::uint32_t chunkSize, const WebPBitstreamFeatures* canvas,
                         std::uint64_t maxPixels) {
    constexpr std::size_t HeadSize = RiffHeaderSize + ChunkHeaderSize;
    const std::size_t fileSize = HeadSize + chunkSize;
    const std::size_t prefix = std::min<std::size_t>(FeaturesPrefix, chunkSize);
    std::uint8_t head[HeadSize + FeaturesPrefix] = {};
    std::memcpy(head, "RIFF\0\0\0\0WEBP", RiffHeaderSize);
    PutLittle32(head + 4, static_cast<std::uint32_t>(fileSize - 8));
    std::memcpy(head + RiffHeaderSize, chunkHeader, ChunkHeaderSize);
    ReadExactly(input, head + HeadSize, prefix);

    WebPBitstreamFeatures features{};
    const VP8StatusCode status = WebPGetFeatures(head, HeadSize + prefix, &features);
    if (status != VP8_STATUS_OK && !(status == VP8_STATUS_NOT_ENOUGH_DATA && features.width > 0)) {
        ThrowInvalid(Format, StatusText(status));
    }
    const auto width = static_cast<std::uint64_t>(features.width);
    const auto height = static_cast<std::uint64_t>(features.height);
    CheckWholePictureSize(Format, width, height, maxPixels);
    if (canvas != nullptr &&
        (canvas->width != features.width || canvas->height != features.height)) {
        ThrowInvalid(Format, "the picture and its canvas differ in size");
    }
    const bool lossless = std::memcmp(chunkHeader, "VP8L", 4) == 0;
    CheckWorkingMemory(Format, lossless ? "for lossless decoding" : "for its data", width, height,
                       chunkSize + (lossless ? LosslessBytesPerPixel * width * height : 0));
    // Only now, with the length checked, is room made for the chunk; its
    // pages are touched only as its bytes arrive.
    const auto file = std::make_unique_for_overwrite<std::uint8_t[]>(fileSize);
    std::memcpy(file.get(), head, HeadSize + prefix);
    ReadExactly(input, file.get() + HeadSize + prefix, chunkSize - prefix);
    if (chunkSize % 2 != 0) {
        // The padding byte; a file that ends without it is still whole.
        std::uint8_t pad = 0;
        input.Read(&pad, 1);
    }
    TBitmap picture = NewPicture(Format, width, height, maxPixels);
    Decode(file.get(), fileSize, picture);
    return picture;
}

} // namespace

TBitmap ReadWebP(TPictureInput& input, const TReadLimits& limits) {
    std::uint8_t header[RiffHeaderSize];
    ReadExactly(input, header, RiffHeaderSize);
    // The RIFF length counts from "WEBP" on; a chunk of odd length is padded.
    const std::uint64_t riffEnd = std::uint64_t{Little32(header + 4)} + 8;
    std::uint64_t at = RiffHeaderSize;
    WebPBitstreamFeatures canvas{};
    bool extended = false;
    while (at + ChunkHeaderSize <= riffEnd) {
        std::uint8_t chunk[ChunkHeaderSize];
        ReadExactly(input, chunk, ChunkHeaderSize);
        const std::uint32_t size = Little32(chunk + 4);
        at += ChunkHeaderSize;
        if (size > riffEnd - at) {
            ThrowInvalid(Format, "a chunk is longer than the file's RIFF length");
        }
        if (std::memcmp(chunk, "VP8 ", 4) == 0 || std::memcmp(chunk, "VP8L", 4) == 0) {
            return ReadPictureChunk(input, chunk, size, extended ? &canvas : nullptr,
                                    limits.WholeMaxPixels);
        }
        if (std::memcmp(chunk, "ANIM", 4) == 0 || std::memcmp(chunk, "ANMF", 4) == 0) {
            ThrowInvalid(Format, "animations are not read");
        }
        const std::uint64_t padded = std::uint64_t{size} + size % 2;
        if (std::memcmp(chunk, "VP8X", 4) == 0 && !extended) {
            if (size < 10 || size > MaxExtendedHeader) {
                ThrowInvalid(Format, "the extended header has a wrong length");
            }
            std::uint8_t fields[MaxExtendedHeader];
            ReadExactly(input, fields, size);
            extended = true;
            if ((fields[0] & 0x02) != 0) {
                ThrowInvalid(Format, "animations are not read");
            }
            canvas.width = static_cast<int>(Little24(fields + 4) + 1);
            canvas.height = static_cast<int>(Little24(fields + 7) + 1);
            CheckWholePictureSize(Format, static_cast<std::uint64_t>(canvas.width),
                                  static_cast<std::uint64_t>(canvas.height), limits.WholeMaxPixels);
            Skip(input, padded - size);
        } else {
            // Alpha, colour profile, metadata and unknown chunks.
            Skip(input, std::min(padded, riffEnd - at));
        }
        at += padded;
    }
    ThrowInvalid(Format, "the file holds no picture");
}

} // namespace Formats
