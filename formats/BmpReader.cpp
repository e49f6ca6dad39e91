// BMP through the platform layer's own reader, which reads as a stream checked
// as it comes and never past what the headers declare.

#include "ByteSource.h"
#include "FormatReaders.h"
#include "PictureInput.h"

#include <cstdint>
#include <optional>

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

} // namespace

TBitmap ReadBmp(TPictureInput& input) {
    TInputSource source(input);
    TBitmap picture;
    picture.LoadFromStream(source);
    picture.SetPixelFormat(pf24bit);
    return picture;
}

} // namespace Formats
