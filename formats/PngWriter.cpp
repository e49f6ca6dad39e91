// The edge map as a one-bit grey PNG through libspng, written row by row to
// the stream as the rows come. Black and white need no more than a bit, which leaves zlib an
// eighth of the bytes of an 8-bit map; with no row filters and the fastest
// zlib level, compression costs little next to the detection pass.

#include "FormatError.h"
#include "FormatRows.h"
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

// The encoder goes progressively: each row is compressed and written as it
// comes, and the file ends (IEND) with the last one.
class TPngEncoder final : public TRowEncoder {
public:
    TPngEncoder(TStream& stream, int width, int height)
        : Sink{&stream, nullptr}, Bits((static_cast<std::size_t>(width) + 7) / 8),
          Width(static_cast<std::size_t>(width)) {
        Png.reset(spng_ctx_new(SPNG_CTX_ENCODER));
        if (!Png) {
            throw EOutOfMemory("Out of memory");
        }
        spng_ctx* png = Png.get();
        Check(spng_set_png_stream(png, WriteToStream, &Sink), Sink);
        Check(spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, 1), Sink);
        Check(spng_set_option(png, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING), Sink);
        spng_ihdr header{};
        header.width = static_cast<std::uint32_t>(width);
        header.height = static_cast<std::uint32_t>(height);
        header.bit_depth = 1;
        header.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
        Check(spng_set_ihdr(png, &header), Sink);
        Check(spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE),
              Sink);
    }

    void Encode(const std::uint8_t* row, TRowPixels pixels) override {
        if (pixels == TRowPixels::Grey) {
            BitRowOfGrey(row, Width, Bits.data(), true);
        } else {
            BitRow(row, Width, Bits.data(), true);
        }
        const int result = spng_encode_row(Png.get(), Bits.data(), Bits.size());
        if (result != SPNG_EOI) {
            Check(result, Sink);
        }
    }

private:
    TSink Sink;
    std::unique_ptr<spng_ctx, ContextDeleter> Png;
    std::vector<std::uint8_t> Bits;
    std::size_t Width;
};

} // namespace

std::unique_ptr<TRowEncoder> NewPngEncoder(TStream& stream, int width, int height) {
    return std::make_unique<TPngEncoder>(stream, width, height);
}

} // namespace Formats
