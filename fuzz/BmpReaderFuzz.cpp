// libFuzzer target for the BMP reader: any input either loads, in which case
// the picture converts to 24 bits and every row can be read, or fails with
// one of the platform's exceptions. The same bytes are read twice: from
// memory, whose length is known, and as a pipe or device delivers them, in
// pieces of varying length with no length known in advance; both ways must
// give the same outcome and the same picture.

#include "ByteSource.h"
#include "Graphics.h"
#include "SysUtils.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace {

// Bytes handed out the way a pipe does: short reads of changing length, the
// end found only by reading.
class TPipeLikeSource final : public Platform::TByteSource {
public:
    explicit TPipeLikeSource(std::span<const std::uint8_t> bytes) noexcept : Bytes(bytes) {}

    std::size_t ReadSome(std::uint8_t* into, std::size_t bytes) override {
        static constexpr std::array<std::size_t, 5> Pieces{1, 7, 64, 4093, 65539};
        const std::size_t count = std::min({bytes, Bytes.size(), Pieces[Next++ % Pieces.size()]});
        if (count == 0) {
            return 0;
        }
        std::memcpy(into, Bytes.data(), count);
        Bytes = Bytes.subspan(count);
        return count;
    }

private:
    std::span<const std::uint8_t> Bytes;
    std::size_t Next = 0;
};

// "loads" or the message of the platform's exception.
template <typename Load>
std::string Outcome(Load load) {
    try {
        load();
        return "loads";
    } catch (const EReadError& e) {
        return e.Message();
    } catch (const EInvalidGraphic& e) {
        return e.Message();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    TBitmap bitmap;
    TBitmap streamed;
    const std::string fromMemory = Outcome([&] { bitmap.LoadFromBuffer(bytes); });
    TPipeLikeSource pipe(bytes);
    const std::string fromPipe = Outcome([&] { streamed.LoadFromStream(pipe); });
    if (fromMemory != fromPipe) {
        std::abort();
    }
    if (fromMemory != "loads") {
        return 0;
    }
    bitmap.SetPixelFormat(pf24bit);
    streamed.SetPixelFormat(pf24bit);
    if (bitmap.Width() != streamed.Width() || bitmap.Height() != streamed.Height()) {
        std::abort();
    }
    // The first and last byte of every row: a wrong stride or row count shows
    // up under AddressSanitizer.
    volatile std::uint8_t sink = 0;
    const auto rowBytes = static_cast<std::size_t>(3 * bitmap.Width());
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = static_cast<const TBitmap&>(bitmap).ScanLine(y);
        sink = static_cast<std::uint8_t>(sink + row[0] + row[rowBytes - 1]);
    }
    // Both ways give the same pixels: every row of a small picture, a few
    // rows of a large one (up to 2^28 pixels, too many to compare each run).
    const int step = rowBytes * static_cast<std::size_t>(bitmap.Height()) <= (1u << 22) ? 1 : 4099;
    for (int y = bitmap.Height() - 1; y >= 0; y -= step) {
        if (std::memcmp(static_cast<const TBitmap&>(bitmap).ScanLine(y),
                        static_cast<const TBitmap&>(streamed).ScanLine(y), rowBytes) != 0) {
            std::abort();
        }
    }
    return 0;
}
