// WebP through libwebp, decoded from memory: the RIFF header gives the file's
// length and the first chunk the picture's size, both checked before the rest
// is read.

#include "FormatError.h"
#include "FormatReaders.h"
#include "PictureInput.h"
#include "PictureRows.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <webp/decode.h>

namespace Formats {

namespace {

constexpr const char* Format = "WebP";

// "RIFF", the length of what follows, "WEBP".
constexpr std::size_t RiffHeaderSize = 12;
// Enough for the first chunk's header and the picture size it holds.
constexpr std::size_t FeaturesPrefix = 64;
// As for JPEG: coded data of at most this many times the samples, plus room
// for metadata chunks.
constexpr std::uint64_t CodedPerSample = 4;
constexpr std::uint64_t CodedSlack = std::uint64_t{16} << 20;

const char* StatusText(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
        return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
        return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "unsupported feature (an animation?)";
    case VP8_STATUS_SUSPENDED:
        return "decoding suspended";
    case VP8_STATUS_USER_ABORT:
        return "decoding aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "not enough data";
    case VP8_STATUS_OK:
        break;
    }
    return "unknown error";
}

std::uint32_t Little32(const std::uint8_t* bytes) noexcept {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

void ReadExactly(TPictureInput& input, std::vector<std::uint8_t>& bytes, std::size_t count) {
    const std::size_t at = bytes.size();
    bytes.resize(at + count);
    if (input.Read(bytes.data() + at, count) < count) {
        ThrowTruncated(Format);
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

void Decode(const std::vector<std::uint8_t>& file, TBitmap& picture) {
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
    const VP8StatusCode status = WebPDecode(file.data(), file.size(), &config);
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

} // namespace

TBitmap ReadWebP(TPictureInput& input) {
    std::vector<std::uint8_t> file;
    ReadExactly(input, file, RiffHeaderSize);
    // The RIFF length counts from "WEBP" on; a chunk of odd length is padded.
    const std::uint64_t total = std::uint64_t{Little32(file.data() + 4)} + 8;
    if (total < RiffHeaderSize + 8) {
        ThrowInvalid(Format, "the RIFF header gives too short a length");
    }
    // The first chunk's start, or all there is of a shorter file.
    const std::size_t prefix =
        static_cast<std::size_t>(std::min<std::uint64_t>(FeaturesPrefix, total - RiffHeaderSize));
    file.resize(RiffHeaderSize + prefix);
    file.resize(RiffHeaderSize + input.Read(file.data() + RiffHeaderSize, prefix));
    WebPBitstreamFeatures features{};
    const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &features);
    // An extended file may put metadata before the picture: its canvas size
    // is known from the first chunk all the same.
    const bool sizeKnown = status == VP8_STATUS_NOT_ENOUGH_DATA && features.width > 0;
    if (status != VP8_STATUS_OK && !sizeKnown) {
        ThrowInvalid(Format, StatusText(status));
    }
    CheckPictureSize(Format, static_cast<std::uint64_t>(features.width),
                     static_cast<std::uint64_t>(features.height));
    const std::uint64_t samples =
        std::uint64_t(features.width) * std::uint64_t(features.height) * 4;
    if (total > samples * CodedPerSample + CodedSlack) {
        ThrowInvalid(Format, "the file is longer than a picture of its size can need");
    }
    ReadExactly(input, file, static_cast<std::size_t>(total) - file.size());
    TBitmap picture = NewPicture(Format, static_cast<std::uint64_t>(features.width),
                                 static_cast<std::uint64_t>(features.height));
    Decode(file, picture);
    return picture;
}

} // namespace Formats
