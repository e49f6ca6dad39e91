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

// What a load gives: its outcome and, when it loads, the size and a digest of
// its pixels at 24 bits: every byte of a small picture; of a large one (up to
// 2^28 pixels, too many to hash each run) every 4099th byte of each row and
// each row's last. Reading each row's first and last byte shows a wrong stride
// or row count under AddressSanitizer. The picture is released before the
// caller reads the same bytes the other way, so at most one picture of that
// size is held at once.
struct TLoaded {
    std::string Outcome;
    int Width = 0;
    int Height = 0;
    std::uint64_t Digest = 0;

    bool operator==(const TLoaded&) const = default;
};

template <typename Load>
TLoaded Loaded(Load load) {
    TBitmap bitmap;
    TLoaded loaded{Outcome([&] { load(bitmap); })};
    if (loaded.Outcome != "loads") {
        return loaded;
    }
    bitmap.SetPixelFormat(pf24bit);
    loaded.Width = bitmap.Width();
    loaded.Height = bitmap.Height();
    const auto rowBytes = static_cast<std::size_t>(3 * bitmap.Width());
    const std::size_t step =
        rowBytes * static_cast<std::size_t>(bitmap.Height()) <= (1u << 22) ? 1 : 4099;
    std::uint64_t digest = 14695981039346656037u;
    const auto mix = [&digest](std::uint8_t byte) { digest = (digest ^ byte) * 1099511628211u; };
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = static_cast<const TBitmap&>(bitmap).ScanLine(y);
        for (std::size_t x = 0; x < rowBytes; x += step) {
            mix(row[x]);
        }
        mix(row[rowBytes - 1]);
    }
    loaded.Digest = digest;
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const TLoaded fromMemory = Loaded([&](TBitmap& bitmap) { bitmap.LoadFromBuffer(bytes); });
    TPipeLikeSource pipe(bytes);
    const TLoaded fromPipe = Loaded([&](TBitmap& bitmap) { bitmap.LoadFromStream(pipe); });
    if (!(fromMemory == fromPipe)) {
        std::abort();
    }
    return 0;
}
