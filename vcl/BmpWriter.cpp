/*
 * Builds a complete 24-bit BMP in one byte vector. The sizes are computed and checked first, then
 * the header fields are written at their fixed offsets and the rows are copied from the bottom of
 * the picture upwards. Header fields that are not set, and the row padding, keep the zeros that
 * resize put there.
 */
#include "BmpWriter.h"

#include "BmpBytes.h"

#include <cstring>
#include <stdexcept>

namespace Bmp {

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;
// 72 dots per inch, in dots per metre.
constexpr std::uint32_t DotsPerMetre = 2835;

} // namespace

std::vector<std::uint8_t> EncodeBmp24(const Image& source) {
    const std::size_t stride = RowStride(source.Width, 24);
    const std::size_t pixelBytes = stride * static_cast<std::size_t>(source.Height);
    const std::size_t headerBytes = FileHeaderSize + InfoHeaderSize;
    // The file size has to fit a 32-bit header field. Subtracting the 54 header bytes from the
    // limit avoids a sum that could itself overflow.
    if (pixelBytes > 0xFFFFFFFFu - headerBytes) {
        throw std::length_error("picture too large for a BMP file");
    }
    std::vector<std::uint8_t> file;
    // Reserved first, so that the advice comes before the first touch.
    file.reserve(headerBytes + pixelBytes);
    AdviseHugePages(file.data(), headerBytes + pixelBytes);
    // The capacity is already reserved, so this does not reallocate and the advised memory is the
    // memory used.
    file.resize(headerBytes + pixelBytes);
    std::uint8_t* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    WriteU32(p + 2, static_cast<std::uint32_t>(file.size()));
    WriteU32(p + 10, static_cast<std::uint32_t>(headerBytes));
    std::uint8_t* info = p + FileHeaderSize;
    WriteU32(info, InfoHeaderSize);
    WriteU32(info + 4, static_cast<std::uint32_t>(source.Width));
    // A positive height tells readers that the rows run bottom-up, which the copying loop below
    // must match.
    WriteU32(info + 8, static_cast<std::uint32_t>(source.Height));
    WriteU16(info + 12, 1);
    WriteU16(info + 14, 24);
    WriteU32(info + 20, static_cast<std::uint32_t>(pixelBytes));
    WriteU32(info + 24, DotsPerMetre);
    WriteU32(info + 28, DotsPerMetre);

    const std::size_t rowBytes = RowBytes(source.Width, 24);
    std::uint8_t* row = p + headerBytes;
    for (int y = source.Height - 1; y >= 0; --y) {
        std::memcpy(row, source.Row(y), rowBytes);
        // Steps over the padding too: a row 3 pixels wide copies 9 bytes and advances 12.
        row += stride;
    }
    return file;
}

} // namespace Bmp
