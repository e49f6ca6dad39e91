/*
 * Turns a stream of two-byte codes into a 24-bit picture, working from the bottom row up. The
 * decoding loop owns the read position and checks that bytes are there before taking them, while
 * the canvas owns the paint cursor and does the clipping. The loop asks the canvas whether rows
 * are left before each code, and painting relies on that check.
 */
#include "BmpRle.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Bmp {

namespace {

using Bgr = std::array<std::uint8_t, 3>;

// Paints pixels left to right from a cursor; rows count from the bottom as in
// the file. Nothing outside the picture is ever written.
class RleCanvas {
public:
    RleCanvas(Image& image, const std::vector<TRGBQuad>& palette) : Target(image) {
        const std::size_t count = std::min(palette.size(), Colors.size());
        for (std::size_t i = 0; i < count; ++i) {
            Colors[i] = {palette[i].Blue, palette[i].Green, palette[i].Red};
        }
    }

    bool Finished() const noexcept { return Y >= Target.Height; }

    void Paint(std::uint8_t index) noexcept {
        // A full row swallows further pixels instead of wrapping. Only X is tested: Y cannot
        // change within a run, and the loop in DecodeRle stops once Y reaches Height.
        if (X < Target.Width) {
            std::memcpy(Target.Row(Target.Height - 1 - Y) + 3 * static_cast<std::size_t>(X),
                        Colors[index].data(), 3);
            ++X;
        }
    }

    void EndOfLine() noexcept {
        X = 0;
        ++Y;
    }

    void Move(int dx, int dy) noexcept {
        X = std::min(X + dx, Target.Width);
        Y = std::min(Y + dy, Target.Height);
    }

private:
    Image& Target;
    // Indexes beyond the palette stay black.
    std::array<Bgr, 256> Colors{};
    int X = 0;
    int Y = 0;
};

enum Escape : std::uint8_t { EndOfLine = 0, EndOfBitmap = 1, Delta = 2 };

} // namespace

Error DecodeRle(std::span<const std::uint8_t> data, int width, int height, bool fourBits,
                const std::vector<TRGBQuad>& palette, Image& image) {
    // Decoded apart from the caller's image, which is replaced only on success and stays as it was
    // when the data is truncated.
    Image decoded = AllocateImage(width, height, pf24bit);
    RleCanvas canvas(decoded, palette);
    std::size_t pos = 0;
    // Each advance of pos follows such a check, so pos never passes data.size() and the
    // subtraction cannot wrap.
    const auto available = [&](std::size_t bytes) { return data.size() - pos >= bytes; };

    while (!canvas.Finished()) {
        if (!available(2)) {
            return Error::Truncated;
        }
        const std::uint8_t count = data[pos];
        const std::uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                // With four bits the two halves of value alternate, high first: count 5 and value
                // 0x12 paint 1, 2, 1, 2, 1.
                const bool high = i % 2 == 0;
                canvas.Paint(!fourBits ? value : high ? value >> 4 : value & 0x0F);
            }
            continue;
        }
        switch (value) {
        case EndOfLine:
            canvas.EndOfLine();
            break;
        case EndOfBitmap:
            image = std::move(decoded);
            return Error::None;
        case Delta:
            if (!available(2)) {
                return Error::Truncated;
            }
            canvas.Move(data[pos], data[pos + 1]);
            pos += 2;
            break;
        default: {
            // An absolute run of value pixels, padded to a whole 16-bit word.
            const std::size_t bytes = fourBits ? (value + 1u) / 2 : value;
            // Five 4-bit pixels take 3 bytes and are padded to 4; four take 2 and need no padding.
            const std::size_t padded = bytes + (bytes & 1);
            if (!available(padded)) {
                return Error::Truncated;
            }
            for (int i = 0; i < value; ++i) {
                const std::uint8_t byte = data[pos + (fourBits ? i / 2 : i)];
                const bool high = i % 2 == 0;
                canvas.Paint(!fourBits ? byte : high ? byte >> 4 : byte & 0x0F);
            }
            pos += padded;
            break;
        }
        }
    }
    image = std::move(decoded);
    return Error::None;
}

} // namespace Bmp
