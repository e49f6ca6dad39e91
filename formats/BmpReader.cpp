// BMP through the platform layer's own reader, which reads as a stream checked
// as it comes and never past what the headers declare.

#include "ByteSource.h"
#include "FormatReaders.h"
#include "PictureInput.h"
#include "PictureRows.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

namespace Formats {

namespace {

// The input as the platform reader's byte source, so that bytes the format
// dispatch has already looked at are read again; never past end, when there
// is one.
class TInputSource final : public Platform::TByteSource {
public:
    TInputSource(TPictureInput& input, std::optional<std::uint64_t> end) noexcept
        : Input(input), End(end) {}

    std::size_t ReadSome(std::uint8_t* into, std::size_t bytes) override {
        if (End) {
            bytes = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, Left()));
        }
        return bytes == 0 ? 0 : Input.Read(into, bytes);
    }

    std::optional<std::uint64_t> Remaining() const noexcept override {
        if (!Input.Regular()) {
            return End ? std::optional(Left()) : std::nullopt;
        }
        const std::uint64_t left =
            Input.Size() > Input.Position() ? Input.Size() - Input.Position() : 0;
        return End ? std::min(left, Left()) : left;
    }

private:
    std::uint64_t Left() const noexcept {
        return *End > Input.Position() ? *End - Input.Position() : 0;
    }

    TPictureInput& Input;
    std::optional<std::uint64_t> End;
};

std::uint32_t Little(std::span<const std::uint8_t> bytes, std::size_t at, int size) noexcept {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

// The size the info header declares, checked before the platform's reader
// takes the file, so that the tool and the library name the size and the
// limit where that reader says only "Bitmap image is not valid", which the
// window keeps. Only a header of a published length with one plane is
// looked at; anything else is left to that reader.
void CheckDeclaredSize(TPictureInput& input, std::uint64_t maxPixels) {
    const std::span<const std::uint8_t> head = input.Peek(28);
    if (head.size() < 28) {
        return;
    }
    const std::uint32_t headerSize = Little(head, 14, 4);
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (headerSize == 12 && Little(head, 22, 2) == 1) {
        width = Little(head, 18, 2);
        height = Little(head, 20, 2);
    } else if ((headerSize == 16 || headerSize == 40 || headerSize == 52 || headerSize == 56 ||
                headerSize == 64 || headerSize == 108 || headerSize == 124) &&
               Little(head, 26, 2) == 1) {
        width = static_cast<std::int32_t>(Little(head, 18, 4));
        height = static_cast<std::int32_t>(Little(head, 22, 4));
    }
    // A negative height is a top-down picture.
    height = height < 0 ? -height : height;
    if (width > 0 && height > 0) {
        CheckWholePictureSize("BMP", static_cast<std::uint64_t>(width),
                              static_cast<std::uint64_t>(height), maxPixels);
    }
}

} // namespace

TBitmap ReadBmp(TPictureInput& input, const TReadLimits& limits) {
    CheckDeclaredSize(input, limits.WholeMaxPixels);
    // In a stream, a BMP takes the bytes its file header's size declares, as
    // ffmpeg's image2pipe cuts a stream of them. The platform reader reads
    // no byte past a plain picture's last row, but reads RLE data ahead of
    // its decoding: that is held to the declared size, where the size is
    // one a file with those headers can have. Any bytes left of the declared
    // size, such as the last row's padding, are passed over after.
    const std::uint64_t start = input.Position();
    const std::span<const std::uint8_t> head = input.Peek(34);
    std::optional<std::uint64_t> end;
    std::uint64_t declared = 0;
    if (head.size() == 34) {
        declared = Little(head, 2, 4);
        const std::uint32_t pixelOffset = Little(head, 10, 4);
        const std::uint32_t headerSize = Little(head, 14, 4);
        const std::uint32_t compression = Little(head, 30, 4);
        const bool rle = headerSize >= 40 && (compression == 1 || compression == 2);
        if (rle && declared > pixelOffset && pixelOffset >= 14 + headerSize) {
            end = start + declared;
        }
    }
    TInputSource source(input, end);
    TBitmap picture;
    picture.LoadFromStream(source);
    picture.SetPixelFormat(pf24bit);
    if (const std::uint64_t taken = input.Position() - start; declared > taken) {
        input.Skip(declared - taken);
    }
    return picture;
}

} // namespace Formats
