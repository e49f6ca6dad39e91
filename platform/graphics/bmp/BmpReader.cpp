#include "BmpReader.h"

#include "BmpHeaders.h"
#include "BmpPlainRows.h"
#include "BmpRle.h"

namespace Bmp {

Error ReadBmp(std::span<const std::uint8_t> file, Image& image) {
    Layout layout;
    if (const Error error = ParseHeaders(file, layout); error != Error::None) {
        return error;
    }
    if (layout.PixelOffset > file.size()) {
        return Error::Truncated;
    }
    const auto pixels = file.subspan(static_cast<std::size_t>(layout.PixelOffset));
    if (layout.Coding == PixelCoding::Plain) {
        return DecodePlainRows(pixels, layout, image);
    }
    return DecodeRle(pixels, layout.Width, layout.Height, layout.Coding == PixelCoding::Rle4,
                     layout.Palette, image);
}

} // namespace Bmp
