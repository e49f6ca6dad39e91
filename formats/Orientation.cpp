/*
 * Finds the orientation value in an EXIF block and rearranges pixels to match. ExifOrientation
 * reads the block through a TTiffBlock, whose Start must succeed first because it settles the byte
 * order for later reads. ApplyOrientation handles 2 to 4 inside the bitmap it was given, while 5
 * to 8 exchange width and height and so go through Transposed, which fills a new bitmap. Pixel
 * steps are three bytes wide, so the picture has to be 24-bit.
 */
#include "Orientation.h"

#include "PictureRows.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Formats {

namespace {

// Reads within a block whose byte order its header gives; out-of-range reads
// give nothing (false).
class TTiffBlock {
public:
    explicit TTiffBlock(std::span<const std::uint8_t> bytes) : Bytes(bytes) {}

    bool Start() {
        if (Bytes.size() < 8) {
            return false;
        }
        if (Bytes[0] == 'I' && Bytes[1] == 'I') {
            Little = true;
        } else if (Bytes[0] != 'M' || Bytes[1] != 'M') {
            return false;
        }
        std::uint16_t magic = 0;
        return Read16(2, magic) && magic == 42;
    }

    // Comparing at with the size first keeps the unsigned subtraction from wrapping when at lies
    // past the end. On failure value is left untouched.
    bool Read16(std::size_t at, std::uint16_t& value) const {
        if (at > Bytes.size() || Bytes.size() - at < 2) {
            return false;
        }
        value = Little ? static_cast<std::uint16_t>(Bytes[at] | Bytes[at + 1] << 8)
                       : static_cast<std::uint16_t>(Bytes[at] << 8 | Bytes[at + 1]);
        return true;
    }

    // Built from two 16-bit reads, so both halves get the bounds check; the byte order then
    // decides which half is the high one.
    bool Read32(std::size_t at, std::uint32_t& value) const {
        std::uint16_t first = 0;
        std::uint16_t second = 0;
        if (!Read16(at, first) || !Read16(at + 2, second)) {
            return false;
        }
        value =
            Little ? (std::uint32_t{second} << 16 | first) : (std::uint32_t{first} << 16 | second);
        return true;
    }

private:
    std::span<const std::uint8_t> Bytes;
    bool Little = false;
};

constexpr std::uint16_t OrientationTag = 0x0112;
constexpr std::uint16_t ShortType = 3;

} // namespace

int ExifOrientation(std::span<const std::uint8_t> tiff) noexcept {
    TTiffBlock block(tiff);
    std::uint32_t directory = 0;
    std::uint16_t entries = 0;
    // Offset 4 of the header holds the directory's position, and the directory opens with its
    // 16-bit entry count.
    if (!block.Start() || !block.Read32(4, directory) || !block.Read16(directory, entries)) {
        return 1;
    }
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Entries are 12 bytes each and follow the 2-byte count: with the directory at 8, entry 1
        // starts at 8 + 2 + 12 = 22.
        const std::size_t entry = std::size_t{directory} + 2 + 12 * std::size_t{i};
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        std::uint16_t value = 0;
        // A single 16-bit value sits in the first two bytes of the 4-byte value field in either
        // byte order, so Read16 at entry + 8 fits both.
        if (!block.Read16(entry, tag) || !block.Read16(entry + 2, type) ||
            !block.Read32(entry + 4, count) || !block.Read16(entry + 8, value)) {
            return 1;
        }
        if (tag == OrientationTag) {
            // The first matching entry decides; a wrong type, count or range gives 1 without
            // searching further.
            return type == ShortType && count == 1 && value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

namespace {

// Where dest pixel (x, y) of a transposing orientation comes from, given the
// source's width and height.
struct TSourcePixel {
    int X;
    int Y;
};

// Here x and y are destination coordinates, but width and height are the source's. For a source 3
// wide and 2 high, orientation 6 fills (0, 0) from (0, 1): the bottom left pixel moves to the top
// left.
TSourcePixel TransposedSource(int orientation, int x, int y, int width, int height) {
    switch (orientation) {
    case 5:
        return {y, x};
    case 6:
        return {y, height - 1 - x};
    case 7:
        return {width - 1 - y, height - 1 - x};
    default: // 8
        return {width - 1 - y, x};
    }
}

// Swaps whole pixels so the channel order within each survives. With width 5 it swaps 0 with 4 and
// 1 with 3, and pixel 2 stays.
void MirrorRow(std::uint8_t* row, int width) noexcept {
    for (int left = 0, right = width - 1; left < right; ++left, --right) {
        std::swap_ranges(row + 3 * left, row + 3 * left + 3, row + 3 * right);
    }
}

TBitmap Transposed(const TBitmap& source, int orientation) {
    const int width = source.Width();
    const int height = source.Height();
    TBitmap turned =
        NewPicture("JPEG", static_cast<std::uint64_t>(height), static_cast<std::uint64_t>(width));
    // Tiles keep the source rows a tile reads from in cache.
    constexpr int Tile = 64;
    // The destination's height is the source's width, so top runs to width and left to height.
    for (int top = 0; top < width; top += Tile) {
        for (int left = 0; left < height; left += Tile) {
            for (int y = top; y < std::min(top + Tile, width); ++y) {
                std::uint8_t* row = turned.ScanLine(y);
                for (int x = left; x < std::min(left + Tile, height); ++x) {
                    const auto [sx, sy] = TransposedSource(orientation, x, y, width, height);
                    std::memcpy(row + 3 * x, source.ScanLine(sy) + 3 * sx, 3);
                }
            }
        }
    }
    return turned;
}

} // namespace

TBitmap ApplyOrientation(TBitmap picture, int orientation) {
    const int width = picture.Width();
    const int height = picture.Height();
    switch (orientation) {
    case 2:
        for (int y = 0; y < height; ++y) {
            MirrorRow(picture.ScanLine(y), width);
        }
        return picture;
    case 3:
    case 4: {
        const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
        // Rows are handled in pairs from the outside in. With height 5 the pairs are 0 and 4, then
        // 1 and 3; row 2 meets itself, and must be neither swapped with itself nor mirrored twice,
        // which would undo the turn.
        for (int top = 0, bottom = height - 1; top <= bottom; ++top, --bottom) {
            std::uint8_t* upper = picture.ScanLine(top);
            std::uint8_t* lower = picture.ScanLine(bottom);
            if (top != bottom) {
                std::swap_ranges(upper, upper + rowBytes, lower);
            }
            if (orientation == 3) {
                MirrorRow(upper, width);
                if (top != bottom) {
                    MirrorRow(lower, width);
                }
            }
        }
        return picture;
    }
    case 5:
    case 6:
    case 7:
    case 8:
        return Transposed(picture, orientation);
    default:
        return picture;
    }
}

} // namespace Formats
