// The entry point of the codec module: its table of the codecs it holds, each
// wrapped so that nothing it throws leaves the module (CodecTable.h).
// Everything else in the module stays local (codecs.map).

#include "Classes.h"
#include "CodecFailure.h"
#include "CodecTable.h"
#include "FormatReaders.h"
#include "FormatWriters.h"

#include <optional>

namespace {

using Formats::TCodecResult;

// The program's sink as the stream the writers write to.
class TSinkStream final : public TStream {
public:
    explicit TSinkStream(const Formats::TCodecSink& sink) : Sink(sink) {}

    void WriteBuffer(const void* Buffer, std::size_t Count) override {
        if (!Sink.Write(Sink.Context, Buffer, Count)) {
            throw Formats::ECodecSinkFailed{};
        }
    }

private:
    const Formats::TCodecSink& Sink;
};

template <TBitmap (*Read)(Formats::TPictureInput&)>
TCodecResult Reader(Formats::TPictureInput& input, std::optional<TBitmap>& picture) noexcept {
    try {
        picture.emplace(Read(input));
        return {};
    } catch (...) {
        return Formats::CurrentCodecFailure();
    }
}

template <void (*Write)(TStream&, const TBitmap&)>
TCodecResult Writer(const Formats::TCodecSink& sink, const TBitmap& edgeMap) noexcept {
    try {
        TSinkStream stream(sink);
        Write(stream, edgeMap);
        return {};
    } catch (...) {
        return Formats::CurrentCodecFailure();
    }
}

constexpr Formats::TCodecTable Table{
    .Build = CANNY_CODECS_BUILD,
    .ReadPng = Reader<Formats::ReadPng>,
    .ReadJpeg = Reader<Formats::ReadJpeg>,
    .ReadTiff = Reader<Formats::ReadTiff>,
    .ReadWebP = Reader<Formats::ReadWebP>,
    .WritePng = Writer<Formats::WritePng>,
    .WriteJpeg = Writer<Formats::WriteJpeg>,
    .WriteTiff = Writer<Formats::WriteTiff>,
    .WriteWebP = Writer<Formats::WriteWebP>,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const Formats::TCodecTable*
CannyEdgeCodecs() noexcept {
    return &Table;
}
