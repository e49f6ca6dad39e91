/*
 * Finds the orientation value in a TIFF block and writes stored pixels straight to where they
 * belong in an upright picture. ExifOrientation walks the block's first directory through a
 * bounds-checked reader, which has to learn the byte order from the header before its values mean
 * anything. TUprightRows settles the picture, its top row and its byte steps once, in the
 * constructor; Pixel and PutRow then work from those, so stored rows may arrive in any order.
 */
#include "Orientation.h"

#include "PictureRows.h"
#include "SysUtils.h"

#include <cstring>
#include <utility>

namespace Formats {

namespace {

// Reads within a block whose byte order its header gives; out-of-range reads
// give nothing (false).
class TTiffBlock {
public:
    explicit TTiffBlock(std::span<const std::uint8_t> bytes) : Bytes(bytes) {}

    // Sets the byte order the later reads depend on, so it must succeed first; the magic number is
    // already read in that order.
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

    bool Read16(std::size_t at, std::uint16_t& value) const {
        // Subtracting avoids at + 2, which could wrap for a huge offset; testing at first keeps
        // the subtraction from going below zero.
        if (at > Bytes.size() || Bytes.size() - at < 2) {
            return false;
        }
        value = Little ? static_cast<std::uint16_t>(Bytes[at] | Bytes[at + 1] << 8)
                       : static_cast<std::uint16_t>(Bytes[at] << 8 | Bytes[at + 1]);
        return true;
    }

    bool Read32(std::size_t at, std::uint32_t& value) const {
        std::uint16_t first = 0;
        std::uint16_t second = 0;
        if (!Read16(at, first) || !Read16(at + 2, second)) {
            return false;
        }
        // Little-endian bytes 12 34 56 78 give first 0x3412 and second 0x7856, hence 0x78563412.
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
    if (!block.Start() || !block.Read32(4, directory) || !block.Read16(directory, entries)) {
        return 1;
    }
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the 2-byte count: with the directory at 8, entry 1 starts at
        // 8 + 2 + 12 = 22. Widening to size_t comes before the arithmetic.
        const std::size_t entry = std::size_t{directory} + 2 + 12 * std::size_t{i};
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        std::uint16_t value = 0;
        // A single SHORT fills the first two bytes of the 4-byte value field in either byte order,
        // so 16 bits at entry + 8 suffice.
        if (!block.Read16(entry, tag) || !block.Read16(entry + 2, type) ||
            !block.Read32(entry + 4, count) || !block.Read16(entry + 8, value)) {
            return 1;
        }
        if (tag == OrientationTag) {
            return type == ShortType && count == 1 && value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

namespace {

bool Transposes(int orientation) noexcept {
    return orientation >= 5 && orientation <= 8;
}

} // namespace

TUprightRows::TUprightRows(const char* format, std::uint64_t width, std::uint64_t height,
                           int orientation, std::uint64_t maxPixels)
    : Orientation(orientation >= 1 && orientation <= 8 ? orientation : 1),
      StoredWidth(static_cast<std::size_t>(width)), StoredHeight(static_cast<std::size_t>(height)) {
    Picture = Transposes(Orientation) ? NewPicture(format, height, width, maxPixels)
                                      : NewPicture(format, width, height, maxPixels);
    const TRowLayout rows = EvenRows(Picture);
    if (rows.First == nullptr) {
        throw EOutOfMemory("Out of memory");
    }
    // In a bottom-up layout First is the bottom row, so the top row lies Height - 1 pitches
    // further on and going down the picture means going back in memory.
    RowStep = rows.BottomUp ? -rows.Pitch : rows.Pitch;
    Top = rows.BottomUp ? rows.First + rows.Pitch * (Picture.Height() - 1) : rows.First;
    // These steps must agree with the mapping in Pixel: for 6, a larger x means a lower row, hence
    // RowStep; for 8 it means a higher one, hence -RowStep.
    switch (Orientation) {
    case 2:
    case 3:
        ColumnStep = -3;
        break;
    case 5:
    case 6:
        ColumnStep = RowStep;
        break;
    case 7:
    case 8:
        ColumnStep = -RowStep;
        break;
    default:
        ColumnStep = 3;
        break;
    }
}

// Requires x < StoredWidth and y < StoredHeight, or the unsigned subtractions wrap. For a stored 4
// x 3 picture with orientation 6, pixel (1, 0) goes to column 3 - 1 - 0 = 2 of row 1.
std::uint8_t* TUprightRows::Pixel(std::size_t x, std::size_t y) const noexcept {
    const std::size_t right = StoredWidth - 1 - x;
    const std::size_t bottom = StoredHeight - 1 - y;
    std::size_t column = x;
    std::size_t row = y;
    switch (Orientation) {
    case 2:
        column = right;
        break;
    case 3:
        column = right;
        row = bottom;
        break;
    case 4:
        row = bottom;
        break;
    case 5:
        column = y;
        row = x;
        break;
    case 6:
        column = bottom;
        row = x;
        break;
    case 7:
        column = bottom;
        row = right;
        break;
    case 8:
        column = y;
        row = right;
        break;
    default:
        break;
    }
    return Top + RowStep * static_cast<std::ptrdiff_t>(row) +
           3 * static_cast<std::ptrdiff_t>(column);
}

void TUprightRows::PutRow(std::size_t y, std::size_t x, const std::uint8_t* bgr,
                          std::size_t count) const noexcept {
    std::uint8_t* to = Pixel(x, y);
    // A step of 3 means the stored pixels stay adjacent and in order, so one copy serves the whole
    // run.
    if (ColumnStep == 3) {
        std::memcpy(to, bgr, 3 * count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i, to += ColumnStep, bgr += 3) {
        to[0] = bgr[0];
        to[1] = bgr[1];
        to[2] = bgr[2];
    }
}

} // namespace Formats
