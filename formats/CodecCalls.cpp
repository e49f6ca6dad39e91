// The codec module's functions called as the program's: what a codec reports
// as data (CodecTable.h) is thrown here again as the type it was, with its
// message, and a writer's stream is handed over as a sink whose exception
// stays on this side until the writer has returned.

#include "CodecFailure.h"
#include "CodecModule.h"

#include <exception>
#include <optional>

namespace Formats {

namespace {

// stream as a sink: the exception its WriteBuffer throws is kept here, and
// the sink says only that it failed, then and on every write after.
class TStreamSink {
public:
    explicit TStreamSink(TStream& stream) noexcept : Stream(stream) {}

    TCodecSink Sink() noexcept { return {Write, this}; }
    const std::exception_ptr& Failure() const noexcept { return Kept; }

private:
    static bool Write(void* context, const void* bytes, std::size_t count) noexcept {
        auto& self = *static_cast<TStreamSink*>(context);
        if (self.Kept) {
            return false;
        }
        try {
            self.Stream.WriteBuffer(bytes, count);
            return true;
        } catch (...) {
            self.Kept = std::current_exception();
            return false;
        }
    }

    TStream& Stream;
    std::exception_ptr Kept;
};

} // namespace

TBitmap TCodecModule::ReadWith(TCodecReader reader, TPictureInput& input) {
    std::optional<TBitmap> picture;
    const TCodecResult result = reader(input, picture);
    if (result.Failure != TCodecFailure::None || !picture) {
        ThrowCodecFailure(result);
    }
    return std::move(*picture);
}

void TCodecModule::WriteWith(TCodecWriter writer, TStream& stream, const TBitmap& edgeMap) {
    TStreamSink sink(stream);
    const TCodecResult result = writer(sink.Sink(), edgeMap);
    // The stream's own exception, whatever the writer made of its failure.
    if (sink.Failure()) {
        std::rethrow_exception(sink.Failure());
    }
    if (result.Failure != TCodecFailure::None) {
        ThrowCodecFailure(result);
    }
}

} // namespace Formats
