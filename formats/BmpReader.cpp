// BMP through the platform layer's own headers and pixel rules. Plain rows
// stream: top-down ones as they come, bottom-up ones from a regular file by
// positioned reads, last row of the file first. RLE data, which can move
// anywhere in the picture, and bottom-up rows from a pipe, which come last
// row first, are read whole through the platform's reader, checked as they
// come and never past what the headers declare.

#include "ByteSource.h"
#include "FormatReaders.h"
#include "FormatRows.h"
#include "PictureInput.h"
#include "PictureRows.h"
#include "SysUtils.h"
#include "WholeRows.h"
#include "bmp/BmpHeaders.h"
#include "bmp/BmpPixels.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Formats {

namespace {

namespace Bmp = Platform::Bmp;

constexpr const char* Format = "BMP";

// The input as the platform reader's byte source, so that bytes the format
// dispatch has already looked at are read again; never past end, when there
// is one.
class TInputSource final : public Platform::TByteSource {
public:
    TInputSource(TPictureInput& input, std::optional<std::uint64_t> end) noexcept
        : Input(input), End(end) {}

    std::size_t ReadSome(std::uint8_t* into, std::size_t bytes) override {
        if (End) {
            bytes = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, Left()));
        }
        return bytes == 0 ? 0 : Input.Read(into, bytes);
    }

    std::optional<std::uint64_t> Remaining() const noexcept override {
        if (!Input.Regular()) {
            return End ? std::optional(Left()) : std::nullopt;
        }
        const std::uint64_t left =
            Input.Size() > Input.Position() ? Input.Size() - Input.Position() : 0;
        return End ? std::min(left, Left()) : left;
    }

private:
    std::uint64_t Left() const noexcept {
        return *End > Input.Position() ? *End - Input.Position() : 0;
    }

    TPictureInput& Input;
    std::optional<std::uint64_t> End;
};

std::uint32_t Little(std::span<const std::uint8_t> bytes, std::size_t at, int size) noexcept {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

// The size the info header declares, checked before the platform's reader
// takes the file, so that the tool and the library name the size and the
// limit where that reader says only "Bitmap image is not valid", which the
// window keeps. Only a header of a published length with one plane is
// looked at; anything else is left to that reader.
void CheckDeclaredSize(TPictureInput& input, std::uint64_t maxPixels) {
    const std::span<const std::uint8_t> head = input.Peek(28);
    if (head.size() < 28) {
        return;
    }
    const std::uint32_t headerSize = Little(head, 14, 4);
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (headerSize == 12 && Little(head, 22, 2) == 1) {
        width = Little(head, 18, 2);
        height = Little(head, 20, 2);
    } else if ((headerSize == 16 || headerSize == 40 || headerSize == 52 || headerSize == 56 ||
                headerSize == 64 || headerSize == 108 || headerSize == 124) &&
               Little(head, 26, 2) == 1) {
        width = static_cast<std::int32_t>(Little(head, 18, 4));
        height = static_cast<std::int32_t>(Little(head, 22, 4));
    }
    // A negative height is a top-down picture.
    height = height < 0 ? -height : height;
    if (width > 0 && height > 0) {
        CheckWholePictureSize(Format, static_cast<std::uint64_t>(width),
                              static_cast<std::uint64_t>(height), maxPixels);
    }
}

// The picture read whole by the platform's reader.
TBitmap ReadWhole(TPictureInput& input) {
    // In a stream, a BMP takes the bytes its file header's size declares, as
    // ffmpeg's image2pipe cuts a stream of them. The platform reader reads
    // no byte past a plain picture's last row, but reads RLE data ahead of
    // its decoding: that is held to the declared size, where the size is
    // one a file with those headers can have. Any bytes left of the declared
    // size, such as the last row's padding, are passed over after.
    const std::uint64_t start = input.Position();
    const std::span<const std::uint8_t> head = input.Peek(34);
    std::optional<std::uint64_t> end;
    std::uint64_t declared = 0;
    if (head.size() == 34) {
        declared = Little(head, 2, 4);
        const std::uint32_t pixelOffset = Little(head, 10, 4);
        const std::uint32_t headerSize = Little(head, 14, 4);
        const std::uint32_t compression = Little(head, 30, 4);
        const bool rle = headerSize >= 40 && (compression == 1 || compression == 2);
        if (rle && declared > pixelOffset && pixelOffset >= 14 + headerSize) {
            end = start + declared;
        }
    }
    TInputSource source(input, end);
    TBitmap picture;
    picture.LoadFromStream(source);
    picture.SetPixelFormat(pf24bit);
    if (const std::uint64_t taken = input.Position() - start; declared > taken) {
        input.Skip(declared - taken);
    }
    return picture;
}

// The headers, looked at without taking them from the input, each step
// asking only for the bytes the step before showed it needs, so that a
// small picture of a stream is had as soon as its bytes are in. False when
// they are cut short or not valid, which the platform's reader then reports.
bool PeekLayout(TPictureInput& input, Bmp::TBmpLayout& layout) {
    std::uint64_t needed = 2;
    for (;;) {
        if (needed > Bmp::HeadersReach) {
            return false;
        }
        const std::span<const std::uint8_t> head = input.Peek(static_cast<std::size_t>(needed));
        if (head.size() < needed) {
            return false;
        }
        // Any size: the caller checks it against its limit.
        const Bmp::TBmpError error = Bmp::ParseHeaders(head, layout, &needed, UINT64_MAX);
        if (error == Bmp::TBmpError::None) {
            return true;
        }
        if (error != Bmp::TBmpError::Truncated || needed <= head.size()) {
            return false;
        }
    }
}

[[noreturn]] void ThrowReadError() {
    throw EReadError("Stream read error");
}

// Plain rows, converted to BGR a row at a time by the platform's rules.
class TBmpRows final : public TFormatRows {
public:
    TBmpRows(TPictureInput& input, Bmp::TBmpLayout layout, std::uint64_t declared)
        : TFormatRows(layout.Width, layout.Height, TRowPixels::Bgr), Input(input),
          Start(input.Position()), Layout(std::move(layout)),
          Stride(Bmp::RowStride(Layout.Width, Layout.BitsPerPixel)),
          RowBytes(Bmp::RowBytes(Layout.Width, Layout.BitsPerPixel)),
          Convert(Layout.BitsPerPixel, Layout.Palette, Layout.Masks),
          FileRow(Layout.BitsPerPixel == 24 ? 0 : RowBytes) {
        const std::uint64_t pixelEnd = Layout.PixelOffset + Bmp::PlainPixelBytes(Layout);
        End = Start + std::max(pixelEnd, declared);
        // A file too short for its rows is found before any is read, as the
        // platform's reader finds it.
        if (Input.Regular() && Input.Size() < Start + pixelEnd) {
            ThrowReadError();
        }
        if (Layout.TopDown && Input.Skip(Layout.PixelOffset) < Layout.PixelOffset) {
            ThrowReadError();
        }
    }

private:
    void ReadRows(std::uint8_t* rows, std::ptrdiff_t pitch, int count) override {
        if (!ReadInPlace(rows, pitch, count)) {
            ReadEach(rows, pitch, count);
        }
        // In a stream, the picture spans the size its file header declares,
        // as ffmpeg's image2pipe cuts a stream of them: the rest of that, such
        // as the last row's padding, is passed over.
        if (RowsRead() + count == Height() && End > Input.Position()) {
            Input.Skip(End - Input.Position());
        }
    }

    // Rows laid out as the file holds them (24 bits, no padding, the same
    // order in memory as in the file: a bottom-up picture's, such as the
    // 24-bit picture's own rows) come in one read, straight into place.
    bool ReadInPlace(std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
        const auto stride = static_cast<std::ptrdiff_t>(Stride);
        if (!FileRow.empty() || Stride != RowBytes ||
            pitch != (Layout.TopDown ? stride : -stride)) {
            return false;
        }
        const std::size_t bytes = Stride * static_cast<std::size_t>(count);
        if (Layout.TopDown) {
            if (Input.Read(rows, bytes) < bytes) {
                ThrowReadError();
            }
            return true;
        }
        const int last = RowsRead() + count - 1;
        const std::uint64_t fileRow = static_cast<std::uint64_t>(Height() - 1 - last);
        const std::uint64_t at = Start + Layout.PixelOffset + fileRow * Stride;
        if (Input.PositionedRead(rows + (count - 1) * pitch, bytes, at) < bytes) {
            ThrowReadError();
        }
        return true;
    }

    void ReadEach(std::uint8_t* rows, std::ptrdiff_t pitch, int count) {
        for (int i = 0; i < count; ++i) {
            const int y = RowsRead() + i;
            std::uint8_t* row = rows + i * pitch;
            std::uint8_t* into = FileRow.empty() ? row : FileRow.data();
            if (Layout.TopDown) {
                const std::uint64_t padding = Stride - RowBytes;
                if ((y > 0 && Input.Skip(padding) < padding) ||
                    Input.Read(into, RowBytes) < RowBytes) {
                    ThrowReadError();
                }
            } else {
                const std::uint64_t fileRow = static_cast<std::uint64_t>(Height() - 1 - y);
                const std::uint64_t at = Start + Layout.PixelOffset + fileRow * Stride;
                if (Input.PositionedRead(into, RowBytes, at) < RowBytes) {
                    ThrowReadError();
                }
            }
            if (!FileRow.empty()) {
                Convert(FileRow.data(), Width(), row);
            }
        }
    }

    TPictureInput& Input;
    std::uint64_t Start;
    Bmp::TBmpLayout Layout;
    std::size_t Stride;
    std::size_t RowBytes;
    Bmp::TRowConverter Convert;
    // A row as the file holds it, for pixels of other than 24 bits.
    std::vector<std::uint8_t> FileRow;
    std::uint64_t End = 0;
};

} // namespace

std::unique_ptr<TRowReader> OpenBmpRows(TPictureInput& input, const TReadLimits& limits) {
    Bmp::TBmpLayout layout;
    const bool streams = PeekLayout(input, layout) && layout.Coding == Bmp::TPixelCoding::Plain &&
                         (layout.TopDown || input.Regular());
    if (!streams) {
        CheckDeclaredSize(input, limits.WholeMaxPixels);
        return WholeRows(ReadWhole(input));
    }
    CheckPictureSize(Format, static_cast<std::uint64_t>(layout.Width),
                     static_cast<std::uint64_t>(layout.Height), limits.StreamedMaxPixels);
    const std::span<const std::uint8_t> head = input.Peek(6);
    return std::make_unique<TBmpRows>(input, std::move(layout), Little(head, 2, 4));
}

TBitmap ReadBmp(TPictureInput& input, const TReadLimits& limits) {
    return ReadAllRows(*OpenBmpRows(input, limits), Format);
}

} // namespace Formats
