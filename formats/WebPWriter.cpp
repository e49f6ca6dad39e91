// The edge map as a lossless WebP through libwebp, at its fastest effort.

#include "FormatError.h"
#include "FormatWriters.h"
#include "PictureRows.h"

#include <exception>
#include <webp/encode.h>

namespace Formats {

namespace {

constexpr const char* Format = "WebP";

// Carries the stream into the C callback and an exception back out. It must outlive the WebPEncode
// call, which reaches it through custom_ptr.
struct TSink {
    TStream* Stream = nullptr;
    std::exception_ptr Failure;
};

// Returning 0 makes WebPEncode stop and fail. The exception is kept in the sink because it must
// not unwind through libwebp's C frames.
int WriteToStream(const std::uint8_t* bytes, std::size_t size, const WebPPicture* picture) {
    auto& sink = *static_cast<TSink*>(picture->custom_ptr);
    try {
        sink.Stream->WriteBuffer(bytes, size);
        return 1;
    } catch (...) {
        sink.Failure = std::current_exception();
        return 0;
    }
}

const char* EncodeErrorText(WebPEncodingError error) {
    switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_ENC_ERROR_BAD_DIMENSION:
        return "the picture is too large for WebP (at most 16383 pixels a side)";
    case VP8_ENC_ERROR_FILE_TOO_BIG:
        return "the file would be too large";
    case VP8_ENC_ERROR_BAD_WRITE:
        return "writing failed";
    default:
        return "encoding failed";
    }
}

// Ties libwebp's pixel buffer to scope, so it is freed on each throw in WriteWebP too.
struct TPicture : WebPPicture {
    TPicture() {
        if (!WebPPictureInit(this)) {
            ThrowInvalid(Format, "the library does not match its headers");
        }
    }
    ~TPicture() { WebPPictureFree(this); }
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;
};

} // namespace

void CheckWebPSize(int width, int height) {
    if (width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION) {
        ThrowInvalid(Format, EncodeErrorText(VP8_ENC_ERROR_BAD_DIMENSION));
    }
}

void WriteWebP(TStream& stream, const TBitmap& edgeMap) {
    WebPConfig config;
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, 0)) {
        ThrowInvalid(Format, "the library does not match its headers");
    }
    TPicture picture;
    // Set before WebPPictureAlloc, which looks at it to allocate the argb plane rather than YUV
    // ones.
    picture.use_argb = 1;
    picture.width = edgeMap.Width();
    picture.height = edgeMap.Height();
    // Checked before allocating, since any failure there is reported as out of memory.
    CheckWebPSize(picture.width, picture.height);
    if (!WebPPictureAlloc(&picture)) {
        throw EOutOfMemory("Out of memory");
    }
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = edgeMap.ScanLine(y);
        // argb_stride counts pixels, not bytes; the widened y keeps the product from overflowing
        // int.
        std::uint32_t* argb = picture.argb + std::ptrdiff_t(y) * picture.argb_stride;
        for (int x = 0; x < picture.width; ++x, row += 3) {
            // Rows are read as B, G, R, so the map must already be 24-bit: bytes 10 20 30 (hex)
            // become 0xFF302010, opaque.
            argb[x] =
                0xFF000000u | std::uint32_t{row[2]} << 16 | std::uint32_t{row[1]} << 8 | row[0];
        }
    }
    TSink sink{&stream, nullptr};
    picture.writer = WriteToStream;
    picture.custom_ptr = &sink;
    if (!WebPEncode(&config, &picture)) {
        // The stream's own exception goes on to the caller in place of the general "writing
        // failed".
        if (sink.Failure) {
            std::rethrow_exception(sink.Failure);
        }
        ThrowInvalid(Format, EncodeErrorText(picture.error_code));
    }
}

} // namespace Formats
