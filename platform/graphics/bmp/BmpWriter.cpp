#include "BmpWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace Platform::Bmp {

namespace {

// Little-endian fields.
void WriteU16(std::uint8_t* p, std::uint16_t value) noexcept {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

void WriteU32(std::uint8_t* p, std::uint32_t value) noexcept {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;
static_assert(Bmp24HeaderBytes == FileHeaderSize + InfoHeaderSize);
// 72 dots per inch, in dots per metre.
constexpr std::uint32_t DotsPerMetre = 2835;

// Bytes of a pixel row in the file, padding included, and of the file.
struct TFileLayout {
    TFileLayout(int width, int height)
        : Stride(RowStride(width, 24)), PixelBytes(Stride * static_cast<std::size_t>(height)) {
        if (PixelBytes > 0xFFFFFFFFu - HeaderBytes) {
            throw std::length_error("picture too large for a BMP file");
        }
    }
    explicit TFileLayout(const TBmpImage& source) : TFileLayout(source.Width, source.Height) {}

    static constexpr std::size_t HeaderBytes = Bmp24HeaderBytes;
    std::size_t Stride;
    std::size_t PixelBytes;
};

void WriteHeaders(int width, int height, const TFileLayout& layout, std::uint8_t* p) {
    std::memset(p, 0, TFileLayout::HeaderBytes);
    p[0] = 'B';
    p[1] = 'M';
    WriteU32(p + 2, static_cast<std::uint32_t>(TFileLayout::HeaderBytes + layout.PixelBytes));
    WriteU32(p + 10, static_cast<std::uint32_t>(TFileLayout::HeaderBytes));
    std::uint8_t* info = p + FileHeaderSize;
    WriteU32(info, InfoHeaderSize);
    WriteU32(info + 4, static_cast<std::uint32_t>(width));
    WriteU32(info + 8, static_cast<std::uint32_t>(height));
    WriteU16(info + 12, 1);
    WriteU16(info + 14, 24);
    WriteU32(info + 20, static_cast<std::uint32_t>(layout.PixelBytes));
    WriteU32(info + 24, DotsPerMetre);
    WriteU32(info + 28, DotsPerMetre);
}

// Rows go through a block of this size on their way to the stream; a row
// longer than that goes on its own. The block's fresh pages are faulted in on
// every write: a megabyte's cost more than the system calls they saved.
constexpr std::size_t WriteBlockBytes = std::size_t{1} << 17;
// Rows that go out straight from memory go a run of this size at a time: their
// padding is checked while the run is in the cache, and each write to a file
// costs a good deal of its own (128 KiB a write took a tenth longer end to end
// on a picture 7 pixels wide).
constexpr std::size_t DirectWriteBytes = std::size_t{1} << 22;

// Clears a row's padding, 0 to 3 bytes, by stores of their own: a library
// call a row, which a loop over them would become, costs more than the row.
void ClearPadding(std::uint8_t* padding, std::size_t bytes) noexcept {
    switch (bytes) {
    case 3:
        padding[2] = 0;
        [[fallthrough]];
    case 2:
        padding[1] = 0;
        [[fallthrough]];
    case 1:
        padding[0] = 0;
        break;
    default:
        break;
    }
}

// Whether the padding after each of count rows, stride bytes apart, each of
// rowBytes bytes and 1 to 3 bytes of padding, is all 0: one load of the row's
// last four bytes each, four rows at a time into four sums.
bool PaddingClear(const std::uint8_t* rows, std::size_t count, std::size_t stride,
                  std::size_t rowBytes) noexcept {
    const std::size_t padding = stride - rowBytes;
    const std::uint32_t mask = ~std::uint32_t{0} << (8 * (4 - padding));
    // The four bytes as a little-endian word on every machine, so that the
    // padding is its upper bytes (one load where the host is little-endian).
    const auto lastFour = [stride](const std::uint8_t* last, std::size_t row) {
        const std::uint8_t* b = last + row * stride;
        return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
               std::uint32_t{b[3]} << 24;
    };
    std::uint32_t set[4] = {};
    const std::uint8_t* last = rows + stride - 4;
    std::size_t r = 0;
    for (; r + 4 <= count; r += 4, last += 4 * stride) {
        for (std::size_t i = 0; i < 4; ++i)
            set[i] |= lastFour(last, i);
    }
    for (; r < count; ++r, last += stride)
        set[0] |= lastFour(last, 0);
    return ((set[0] | set[1] | set[2] | set[3]) & mask) == 0;
}

// Copies a row of rowBytes bytes to out and clears the padding after it, up
// to stride; the row's memory holds at least stride bytes. Rows of up to 16
// bytes (pictures up to five pixels wide) take moves of a constant size, which
// the compiler inlines, in place of a library call a row.
void PutRow(std::uint8_t* out, const std::uint8_t* row, std::size_t rowBytes,
            std::size_t stride) noexcept {
    switch (stride) {
    case 4:
        std::memcpy(out, row, 4);
        break;
    case 8:
        std::memcpy(out, row, 8);
        break;
    case 12:
        std::memcpy(out, row, 12);
        break;
    case 16:
        std::memcpy(out, row, 16);
        break;
    default:
        std::memcpy(out, row, rowBytes);
        break;
    }
    ClearPadding(out + rowBytes, stride - rowBytes);
}

} // namespace

std::array<std::uint8_t, Bmp24HeaderBytes> Bmp24Headers(int width, int height) {
    std::array<std::uint8_t, Bmp24HeaderBytes> headers{};
    WriteHeaders(width, height, TFileLayout(width, height), headers.data());
    return headers;
}

std::size_t Bmp24FileSize(const TBmpImage& source) {
    return TFileLayout::HeaderBytes + TFileLayout(source).PixelBytes;
}

void WriteBmp24(const TBmpImage& source, TStream& stream) {
    const TFileLayout layout(source);
    const std::size_t rowBytes = RowBytes(source.Width, 24);
    const std::size_t padding = layout.Stride - rowBytes;
    if (source.Stride == layout.Stride && padding == 0) {
        // The rows lie in memory exactly as in the file, bottom row first: they
        // go out straight from there, after the headers.
        std::uint8_t headers[TFileLayout::HeaderBytes];
        WriteHeaders(source.Width, source.Height, layout, headers);
        stream.WriteBuffer(headers, sizeof headers);
        stream.WriteBuffer(source.Row(source.Height - 1), layout.PixelBytes);
        return;
    }
    const std::size_t blockBytes =
        std::min(WriteBlockBytes, TFileLayout::HeaderBytes + layout.PixelBytes);
    // Left uncleared: every byte written out is set first.
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(blockBytes);
    WriteHeaders(source.Width, source.Height, layout, block.get());
    std::size_t used = TFileLayout::HeaderBytes;
    if (source.Stride == layout.Stride && layout.Stride <= blockBytes) {
        // The rows lie in memory as in the file, bottom row first: they go
        // out a few megabytes at a time, straight from memory where their
        // padding is already clear (the edge map's is), else through the
        // block, where only their padding is cleared one row at a time.
        const std::uint8_t* rows = source.Row(source.Height - 1);
        const std::size_t rowsOfBlock = blockBytes / layout.Stride;
        const std::size_t rowsOfRun = std::max(DirectWriteBytes / layout.Stride, rowsOfBlock);
        stream.WriteBuffer(block.get(), used);
        for (std::size_t left = static_cast<std::size_t>(source.Height); left > 0;) {
            const std::size_t count = std::min(left, rowsOfRun);
            if (PaddingClear(rows, count, layout.Stride, rowBytes)) {
                stream.WriteBuffer(rows, count * layout.Stride);
            } else {
                for (std::size_t done = 0; done < count;) {
                    const std::size_t part = std::min(count - done, rowsOfBlock);
                    const std::size_t bytes = part * layout.Stride;
                    std::uint8_t* out = block.get();
                    std::memcpy(out, rows + done * layout.Stride, bytes);
                    for (std::size_t r = 0; r < part; ++r)
                        ClearPadding(out + r * layout.Stride + rowBytes, padding);
                    stream.WriteBuffer(out, bytes);
                    done += part;
                }
            }
            rows += count * layout.Stride;
            left -= count;
        }
        return;
    }
    const std::uint8_t zeros[4] = {};
    for (int y = source.Height - 1; y >= 0; --y) {
        if (used + layout.Stride > blockBytes) {
            stream.WriteBuffer(block.get(), used);
            used = 0;
        }
        if (layout.Stride > blockBytes) {
            stream.WriteBuffer(source.Row(y), rowBytes);
            stream.WriteBuffer(zeros, padding);
            continue;
        }
        // Padding in memory may hold whatever the file read had there.
        PutRow(block.get() + used, source.Row(y), rowBytes, layout.Stride);
        used += layout.Stride;
    }
    stream.WriteBuffer(block.get(), used);
}

} // namespace Platform::Bmp
