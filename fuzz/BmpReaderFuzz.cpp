// libFuzzer target for the BMP reader: any input either loads, in which case
// the picture converts to 24 bits and every row can be read, or fails with
// one of the platform's exceptions.

#include "Graphics.h"
#include "SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TBitmap bitmap;
    try {
        bitmap.LoadFromBuffer(std::span<const std::uint8_t>(data, size));
    } catch (const EReadError&) {
        return 0;
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    bitmap.SetPixelFormat(pf24bit);
    // The first and last byte of every row: a wrong stride or row count shows
    // up under AddressSanitizer.
    volatile std::uint8_t sink = 0;
    const std::ptrdiff_t lastByte = 3 * static_cast<std::ptrdiff_t>(bitmap.Width()) - 1;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = static_cast<const TBitmap&>(bitmap).ScanLine(y);
        sink = static_cast<std::uint8_t>(sink + row[0] + row[lastByte]);
    }
    return 0;
}
