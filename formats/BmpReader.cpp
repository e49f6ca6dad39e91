// BMP through the platform layer's own reader. A regular file is handed to
// it by name, so that it reads large pixel data straight into place; any
// other input is read whole and decoded from memory.

#include "FormatReaders.h"
#include "PictureInput.h"
#include "SysUtils.h"

#include <cstdint>
#include <vector>

namespace Formats {

namespace {

// The largest file a BMP of MaxPixels needs: 32 bits a pixel, plus headers
// and a colour table.
constexpr std::size_t StreamLimit = (std::size_t{1} << 30) + (std::size_t{1} << 20);

} // namespace

TBitmap ReadBmp(TPictureInput& input) {
    TBitmap picture;
    if (input.Regular() && input.Position() == 0) {
        picture.LoadFromFile(input.Name());
    } else {
        bool overLimit = false;
        const std::vector<std::uint8_t> bytes = input.ReadRest(StreamLimit, overLimit);
        if (overLimit) {
            throw EInvalidGraphic("Bitmap image is not valid");
        }
        picture.LoadFromBuffer(bytes);
    }
    picture.SetPixelFormat(pf24bit);
    return picture;
}

} // namespace Formats
