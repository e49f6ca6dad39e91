// PNG through libspng, which reports failures by return codes (no longjmp)
// and reads from a callback, so the file streams in as it is decoded.

#include "FormatError.h"
#include "FormatReaders.h"
#include "PictureInput.h"
#include "PictureRows.h"

#include <cstring>
#include <exception>
#include <memory>
#include <spng.h>
#include <vector>

namespace Formats {

namespace {

constexpr const char* Format = "PNG";

// Ancillary chunks (text, profiles) are kept in memory by the decoder: these
// bound what a file can make it hold.
constexpr std::size_t ChunkSizeLimit = std::size_t{1} << 26;
constexpr std::size_t ChunkCacheLimit = std::size_t{1} << 26;

struct ContextDeleter {
    void operator()(spng_ctx* context) const noexcept { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// What the read callback saw: an exception cannot cross the C decoder, so it
// is kept here and thrown again once the decoder has returned.
struct TSource {
    TPictureInput* Input = nullptr;
    std::exception_ptr Failure;
};

int ReadFromInput(spng_ctx*, void* user, void* into, std::size_t length) {
    auto& source = *static_cast<TSource*>(user);
    try {
        return source.Input->Read(into, length) == length ? 0 : SPNG_IO_EOF;
    } catch (...) {
        source.Failure = std::current_exception();
        return SPNG_IO_ERROR;
    }
}

// Checks a decoder result: a read failure, the end of the input, or the
// decoder's own message.
void Check(int result, const TSource& source) {
    if (result == 0) {
        return;
    }
    if (source.Failure) {
        std::rethrow_exception(source.Failure);
    }
    if (result == SPNG_IO_EOF) {
        ThrowTruncated(Format);
    }
    ThrowInvalid(Format, spng_strerror(result));
}

void Rgba16ToBgr(const std::uint16_t* rgba, std::uint8_t* bgr, int width) noexcept {
    for (int x = 0; x < width; ++x, rgba += 4, bgr += 3) {
        bgr[0] = Scale16(rgba[2]);
        bgr[1] = Scale16(rgba[1]);
        bgr[2] = Scale16(rgba[0]);
    }
}

// Decodes row by row straight into the picture: 8-bit output lands in place
// and is turned from RGB to BGR; 16-bit output goes through one row.
void DecodeRows(spng_ctx* context, const TSource& source, TBitmap& picture, bool deep) {
    const int width = picture.Width();
    const int format = deep ? SPNG_FMT_RGBA16 : SPNG_FMT_RGB8;
    Check(spng_decode_image(context, nullptr, 0, format, SPNG_DECODE_PROGRESSIVE), source);
    std::vector<std::uint16_t> wide(deep ? std::size_t(width) * 4 : 0);
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        int result = 0;
        if (deep) {
            result = spng_decode_row(context, wide.data(), wide.size() * 2);
            Rgba16ToBgr(wide.data(), row, width);
        } else {
            result = spng_decode_row(context, row, std::size_t(width) * 3);
            SwapRedBlue(row, static_cast<std::size_t>(width));
        }
        if (result != SPNG_EOI) {
            Check(result, source);
        }
    }
}

// An interlaced picture fills its rows over seven passes: it is decoded whole
// and then converted.
void DecodeInterlaced(spng_ctx* context, const TSource& source, TBitmap& picture, bool deep) {
    const std::size_t width = static_cast<std::size_t>(picture.Width());
    const int format = deep ? SPNG_FMT_RGBA16 : SPNG_FMT_RGB8;
    std::size_t bytes = 0;
    Check(spng_decoded_image_size(context, format, &bytes), source);
    std::vector<std::uint8_t> whole(bytes);
    Check(spng_decode_image(context, whole.data(), whole.size(), format, 0), source);
    const std::size_t rowBytes = width * (deep ? 8 : 3);
    std::vector<std::uint16_t> wide(deep ? width * 4 : 0);
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* from = whole.data() + rowBytes * static_cast<std::size_t>(y);
        std::uint8_t* row = picture.ScanLine(y);
        if (deep) {
            std::memcpy(wide.data(), from, rowBytes);
            Rgba16ToBgr(wide.data(), row, static_cast<int>(width));
        } else {
            std::memcpy(row, from, rowBytes);
            SwapRedBlue(row, width);
        }
    }
}

} // namespace

TBitmap ReadPng(TPictureInput& input) {
    const Context context(spng_ctx_new(0));
    if (!context) {
        throw EOutOfMemory("Out of memory");
    }
    TSource source{&input, nullptr};
    Check(spng_set_png_stream(context.get(), ReadFromInput, &source), source);
    Check(spng_set_chunk_limits(context.get(), ChunkSizeLimit, ChunkCacheLimit), source);
    spng_ihdr header{};
    Check(spng_get_ihdr(context.get(), &header), source);
    TBitmap picture = NewPicture(Format, header.width, header.height);
    const bool deep = header.bit_depth == 16;
    if (header.interlace_method != SPNG_INTERLACE_NONE) {
        DecodeInterlaced(context.get(), source, picture, deep);
    } else {
        DecodeRows(context.get(), source, picture, deep);
    }
    // The rest of the file up to IEND: this checks the last picture chunk's
    // CRC, which the decoder reads only after the last row, and finds a file
    // cut short after its picture data.
    Check(spng_decode_chunks(context.get()), source);
    return picture;
}

} // namespace Formats
