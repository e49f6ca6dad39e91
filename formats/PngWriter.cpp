// The edge map as a one-bit grey PNG through libspng, written row by row to
// the stream. Black and white need no more than a bit, which leaves zlib an
// eighth of the bytes of an 8-bit map; with no row filters and the fastest
// zlib level, compression costs little next to the detection pass.

#include "FormatError.h"
#include "FormatWriters.h"
#include "PictureRows.h"

#include <exception>
#include <memory>
#include <spng.h>
#include <vector>

namespace Formats {

namespace {

constexpr const char* Format = "PNG";

struct ContextDeleter {
    void operator()(spng_ctx* context) const noexcept { spng_ctx_free(context); }
};

// What the write callback saw: the stream's exception waits here while the
// encoder unwinds.
struct TSink {
    TStream* Stream = nullptr;
    std::exception_ptr Failure;
};

int WriteToStream(spng_ctx*, void* user, void* bytes, std::size_t length) {
    auto& sink = *static_cast<TSink*>(user);
    try {
        sink.Stream->WriteBuffer(bytes, length);
        return 0;
    } catch (...) {
        sink.Failure = std::current_exception();
        return SPNG_IO_ERROR;
    }
}

void Check(int result, const TSink& sink) {
    if (result == 0) {
        return;
    }
    if (sink.Failure) {
        std::rethrow_exception(sink.Failure);
    }
    ThrowInvalid(Format, spng_strerror(result));
}

} // namespace

void WritePng(TStream& stream, const TBitmap& edgeMap) {
    const std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) {
        throw EOutOfMemory("Out of memory");
    }
    TSink sink{&stream, nullptr};
    spng_ctx* png = context.get();
    Check(spng_set_png_stream(png, WriteToStream, &sink), sink);
    Check(spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, 1), sink);
    Check(spng_set_option(png, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING), sink);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(edgeMap.Width());
    header.height = static_cast<std::uint32_t>(edgeMap.Height());
    header.bit_depth = 1;
    header.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
    Check(spng_set_ihdr(png, &header), sink);
    Check(spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG,
                            SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE),
          sink);
    const std::size_t width = static_cast<std::size_t>(edgeMap.Width());
    std::vector<std::uint8_t> bits((width + 7) / 8);
    for (int y = 0; y < edgeMap.Height(); ++y) {
        BitRow(edgeMap.ScanLine(y), width, bits.data(), true);
        const int result = spng_encode_row(png, bits.data(), bits.size());
        if (result != SPNG_EOI) {
            Check(result, sink);
        }
    }
}

} // namespace Formats
