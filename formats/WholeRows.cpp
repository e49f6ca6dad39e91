#include "WholeRows.h"

#include "SysUtils.h"

#include <cstring>

namespace Formats {

namespace {

class TWholeRows final : public TRowReader {
public:
    explicit TWholeRows(TBitmap picture)
        : TRowReader(picture.Width(), picture.Height(), TRowPixels::Bgr),
          Picture(std::move(picture)) {}

    void Read(std::uint8_t* rows, std::ptrdiff_t pitch, int count) override {
        if (count < 0 || count > Height() - Next) {
            throw EReadError("Stream read error");
        }
        const auto bytes = static_cast<std::size_t>(Width()) * 3;
        for (int i = 0; i < count; ++i) {
            std::memcpy(rows + pitch * i, Picture.ScanLine(Next++), bytes);
        }
    }

private:
    TBitmap Picture;
    int Next = 0;
};

} // namespace

std::unique_ptr<TRowReader> WholeRows(TBitmap picture) {
    return std::make_unique<TWholeRows>(std::move(picture));
}

} // namespace Formats
