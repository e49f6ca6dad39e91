// The edge map as a grey JPEG through TurboJPEG, at quality 95: JPEG blurs
// a black-and-white map, so it is written only when asked for, and well.

#include "FormatError.h"
#include "FormatWriters.h"
#include "PictureRows.h"

#include <memory>
#include <turbojpeg.h>
#include <vector>

namespace Formats {

namespace {

constexpr const char* Format = "JPEG";
constexpr int Quality = 95;

struct HandleDeleter {
    void operator()(void* handle) const noexcept { tjDestroy(handle); }
};

struct BufferDeleter {
    void operator()(unsigned char* buffer) const noexcept { tjFree(buffer); }
};

} // namespace

void WriteJpeg(TStream& stream, const TBitmap& edgeMap) {
    const std::unique_ptr<void, HandleDeleter> handle(tjInitCompress());
    if (!handle) {
        throw EOutOfMemory("Out of memory");
    }
    const int width = edgeMap.Width();
    const int height = edgeMap.Height();
    // The grey samples are the luminance of each pixel, by the pass's weights.
    std::vector<std::uint8_t> grey(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        GreyRow(edgeMap.ScanLine(y), static_cast<std::size_t>(width),
                grey.data() + std::size_t(y) * std::size_t(width));
    }
    unsigned char* output = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(handle.get(), grey.data(), width, width, height, TJPF_GRAY,
                                   &output, &size, TJSAMP_GRAY, Quality, 0);
    const std::unique_ptr<unsigned char, BufferDeleter> owned(output);
    if (result != 0) {
        ThrowInvalid(Format, tjGetErrorStr2(handle.get()));
    }
    stream.WriteBuffer(output, size);
}

} // namespace Formats
