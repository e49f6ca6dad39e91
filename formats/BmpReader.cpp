// BMP through the platform layer's own reader, which reads as a stream checked
// as it comes and never past what the headers declare.

#include "ByteSource.h"
#include "FormatReaders.h"
#include "PictureInput.h"
#include "PictureRows.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Formats {

namespace {

// The input as the platform reader's byte source, so that bytes the format
// dispatch has already looked at are read again.
class TInputSource final : public Platform::TByteSource {
public:
    explicit TInputSource(TPictureInput& input) noexcept : Input(input) {}

    std::size_t ReadSome(std::uint8_t* into, std::size_t bytes) override {
        return Input.Read(into, bytes);
    }

    std::optional<std::uint64_t> Remaining() const noexcept override {
        if (!Input.Regular()) {
            return std::nullopt;
        }
        return Input.Size() > Input.Position() ? Input.Size() - Input.Position() : 0;
    }

private:
    TPictureInput& Input;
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
void CheckDeclaredSize(TPictureInput& input) {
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
        CheckPictureSize("BMP", static_cast<std::uint64_t>(width),
                         static_cast<std::uint64_t>(height));
    }
}

} // namespace

TBitmap ReadBmp(TPictureInput& input) {
    CheckDeclaredSize(input);
    TInputSource source(input);
    TBitmap picture;
    picture.LoadFromStream(source);
    picture.SetPixelFormat(pf24bit);
    return picture;
}

} // namespace Formats
