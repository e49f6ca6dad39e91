// The entry point of the codec module: its table of the codecs it holds.
// Everything else in the module stays local (codecs.map).

#include "CodecTable.h"
#include "FormatReaders.h"
#include "FormatWriters.h"

namespace {

constexpr Formats::TCodecTable Table{
    .Build = CANNY_CODECS_BUILD,
    .ReadPng = Formats::ReadPng,
    .ReadJpeg = Formats::ReadJpeg,
    .ReadTiff = Formats::ReadTiff,
    .ReadWebP = Formats::ReadWebP,
    .WritePng = Formats::WritePng,
    .WriteJpeg = Formats::WriteJpeg,
    .WriteTiff = Formats::WriteTiff,
    .WriteWebP = Formats::WriteWebP,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const Formats::TCodecTable*
CannyEdgeCodecs() noexcept {
    return &Table;
}
