/*
 * Chooses between two ways of loading a BMP file. For a large regular file a short prefix is
 * parsed first, and plain pixels then go straight from the file into the picture. Everything else,
 * such as run-length coded, small or piped input, is read whole and handed to ReadBmp.
 */
#include "BmpFileReader.h"

#include "BmpFileIo.h"
#include "BmpHeaders.h"
#include "BmpPlainRows.h"
#include "BmpReader.h"

#include <algorithm>
#include <array>

namespace Bmp {

namespace {

// Every header, the bit-field masks and the largest colour table lie within
// the first 14 + 124 + 16 + 1024 bytes, so this prefix holds all ParseHeaders
// reads.
constexpr std::size_t PrefixSize = 2048;
// Smaller files are simply read whole.
constexpr std::uint64_t DirectReadFrom = std::uint64_t{1} << 20;

Error ReadPlainRows(const InputFile& input, Layout& layout, Image& image) {
    const std::uint64_t needed = PlainPixelBytes(layout);
    // The offset is compared first, so the unsigned subtraction cannot wrap. Checking the length
    // here also avoids allocating a large picture for a file that cannot fill it.
    if (layout.PixelOffset > input.Size || input.Size - layout.PixelOffset < needed) {
        return Error::Truncated;
    }
    Image decoded = AllocatePlain(layout);
    // Bottom-up rows are taken in one read, in file order. Top-down rows are read one at a time,
    // because PlainRowOffset gives each its own place in the buffer.
    if (!layout.TopDown) {
        if (ReadAt(input, decoded.Pixels.get(), needed, layout.PixelOffset) < needed) {
            return Error::Truncated;
        }
    } else {
        const std::size_t rowBytes = RowBytes(layout.Width, layout.BitsPerPixel);
        for (int fileRow = 0; fileRow < layout.Height; ++fileRow) {
            const std::uint64_t at = layout.PixelOffset + std::uint64_t{decoded.Stride} * fileRow;
            if (ReadAt(input, decoded.Pixels.get() + PlainRowOffset(layout, fileRow), rowBytes,
                       at) < rowBytes) {
                return Error::Truncated;
            }
        }
    }
    // The caller's picture is replaced only once all pixels have arrived.
    image = std::move(decoded);
    return Error::None;
}

} // namespace

Error ReadBmpFile(const std::string& path, Image& image) {
    const InputFile input(path);
    // Only a regular file can be read again from the start; a prefix taken from a pipe would be
    // missing from the full read below.
    if (input.Regular && input.Size >= DirectReadFrom) {
        std::array<std::uint8_t, PrefixSize> prefix{};
        const std::size_t got = ReadAt(input, prefix.data(), prefix.size(), 0);
        Layout layout;
        if (const Error error = ParseHeaders({prefix.data(), got}, layout); error != Error::None) {
            return error;
        }
        if (layout.Coding == PixelCoding::Plain) {
            return ReadPlainRows(input, layout, image);
        }
    }
    const FileContents contents = FileContents::Read(input);
    return ReadBmp(contents.Bytes(), image);
}

} // namespace Bmp
