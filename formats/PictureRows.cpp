#include "PictureRows.h"

#include "FormatError.h"
#include "PictureFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace Formats {

namespace {

// Every frame of a video goes through these loops: on x86 they are also
// compiled for AVX2, where the compiler vectorises their three-byte pixels,
// and the processor's version is picked when the program loads. Not under
// ThreadSanitizer, whose checks in the picking code would run before the
// sanitizer is set up, and crash the program as it loads.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) &&                            \
    !defined(__SANITIZE_THREAD__)
#define CANNY_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define CANNY_PIXEL_LOOP
#endif

CANNY_PIXEL_LOOP void GreyPixels(const std::uint8_t* __restrict bgr, std::size_t count,
                                 std::uint8_t* __restrict grey) noexcept {
    for (std::size_t x = 0; x < count; ++x) {
        grey[x] = Luminance(bgr + 3 * x);
    }
}

CANNY_PIXEL_LOOP void SwappedPixels(const std::uint8_t* __restrict from, std::size_t count,
                                    std::uint8_t* __restrict to) noexcept {
    for (std::size_t x = 0; x < count; ++x) {
        to[3 * x] = from[3 * x + 2];
        to[3 * x + 1] = from[3 * x + 1];
        to[3 * x + 2] = from[3 * x];
    }
}

std::string SizeText(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// Whether width x height exceeds limit, without overflow: either side alone
// may be up to 2^32 or so, and their product 2^64.
bool Exceeds(std::uint64_t width, std::uint64_t height, std::uint64_t limit) noexcept {
    return width > limit || height > limit / width;
}

// A row in one bit a pixel, the bit of pixel x set when level(x) is at least
// 128 and whiteIsOne is, or below and it is not.
template <typename TLevel>
void PackBits(std::size_t width, std::uint8_t* bits, bool whiteIsOne, TLevel level) noexcept {
    const std::uint8_t flip = whiteIsOne ? 0 : 1;
    for (std::size_t byte = 0; byte < (width + 7) / 8; ++byte) {
        std::uint8_t packed = 0;
        for (std::size_t bit = 0; bit < 8; ++bit) {
            const std::size_t x = byte * 8 + bit;
            const std::uint8_t one =
                x < width ? static_cast<std::uint8_t>((level(x) >> 7) ^ flip) : 0;
            packed = static_cast<std::uint8_t>(packed | one << (7 - bit));
        }
        bits[byte] = packed;
    }
}

} // namespace

void CheckPictureSize(const char* format, std::uint64_t width, std::uint64_t height,
                      std::uint64_t maxPixels) {
    if (width == 0 || height == 0) {
        ThrowInvalid(format, "the picture has no pixels (" + std::to_string(width) + " x " +
                                 std::to_string(height) + ")");
    }
    if (Exceeds(width, height, maxPixels)) {
        ThrowInvalid(format, "the picture is too large (" + SizeText(width, height) + "; at most " +
                                 std::to_string(maxPixels) + ")");
    }
    // A picture's sides are ints, in the row readers as in the pictures.
    constexpr std::uint64_t MaxSide = std::numeric_limits<int>::max();
    if (width > MaxSide || height > MaxSide) {
        ThrowInvalid(format, "the picture is too large (" + SizeText(width, height) +
                                 "; a side may be at most " + std::to_string(MaxSide) + ")");
    }
}

void CheckWorkingMemory(const char* format, const char* decoding, std::uint64_t width,
                        std::uint64_t height, std::uint64_t bytes) {
    if (bytes <= WorkingMemory) {
        return;
    }
    constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
    ThrowInvalid(format, std::string("the picture is too large ") + decoding + " (" +
                             std::to_string(width) + " x " + std::to_string(height) +
                             " pixels need " + std::to_string((bytes + MiB - 1) / MiB) +
                             " MiB besides the picture; the limit is " +
                             std::to_string(WorkingMemory / MiB) + " MiB)");
}

void CheckWholePictureSize(const char* format, std::uint64_t width, std::uint64_t height,
                           std::uint64_t maxPixels) {
    CheckPictureSize(format, width, height, maxPixels);
    if (Exceeds(width, height, MaxPixels)) {
        ThrowInvalid(format, "the picture is too large to be read whole (" +
                                 SizeText(width, height) + "; at most " +
                                 std::to_string(MaxPixels) + " when read whole)");
    }
}

TBitmap NewPicture(const char* format, std::uint64_t width, std::uint64_t height,
                   std::uint64_t maxPixels) {
    CheckWholePictureSize(format, width, height, maxPixels);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(static_cast<int>(width), static_cast<int>(height));
    return bitmap;
}

namespace {

// The rows' layout through whichever ScanLine the bitmap offers.
template <typename Layout, typename Bitmap>
Layout RowsOf(Bitmap& bitmap) {
    const int height = bitmap.Height();
    const std::ptrdiff_t stride = bitmap.RowStride();
    const auto top = bitmap.ScanLine(0);
    // A single row has no second one to measure against, so it takes the stride and counts as
    // top-down.
    const std::ptrdiff_t step = height == 1 ? stride : bitmap.ScanLine(1) - top;
    if (step != stride && step != -stride) {
        return {};
    }
    for (int y = 2; y < height; ++y) {
        if (bitmap.ScanLine(y) != top + step * y) {
            return {};
        }
    }
    if (step > 0) {
        return {top, stride, false};
    }
    // With three rows, a stride of 32 and a step of -32, row 0 lies 64 bytes above row 2; First is
    // then row 2 and the pitch stays positive.
    return {bitmap.ScanLine(height - 1), stride, true};
}

} // namespace

TRowLayout EvenRows(TBitmap& bitmap) {
    return RowsOf<TRowLayout>(bitmap);
}

TConstRowLayout EvenRows(const TBitmap& bitmap) {
    return RowsOf<TConstRowLayout>(bitmap);
}

void GreyRow(const std::uint8_t* bgr, std::size_t width, std::uint8_t* grey) noexcept {
    GreyPixels(bgr, width, grey);
}

void BitRow(const std::uint8_t* bgr, std::size_t width, std::uint8_t* bits,
            bool whiteIsOne) noexcept {
    PackBits(width, bits, whiteIsOne, [bgr](std::size_t x) { return Luminance(bgr + 3 * x); });
}

void BitRowOfGrey(const std::uint8_t* grey, std::size_t width, std::uint8_t* bits,
                  bool whiteIsOne) noexcept {
    PackBits(width, bits, whiteIsOne, [grey](std::size_t x) { return grey[x]; });
}

void SwapRedBlue(std::uint8_t* pixels, std::size_t count) noexcept {
    // A block at a time through a copy, so that the loop reads one place and
    // writes another, which the compiler vectorises.
    constexpr std::size_t Block = 256;
    std::uint8_t copy[3 * Block];
    for (std::size_t done = 0; done < count; done += Block) {
        const std::size_t part = std::min(Block, count - done);
        std::memcpy(copy, pixels + 3 * done, 3 * part);
        SwappedPixels(copy, part, pixels + 3 * done);
    }
}

} // namespace Formats
