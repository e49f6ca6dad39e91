// Picks a format by the input's first bytes, opens its row reader or reads
// its picture whole, and reads the pictures of a stream one after another.

#include "FormatReaders.h"
#include "FormatRows.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PictureStream.h"
#include "SysUtils.h"
#include "TiffPages.h"
#include "WholeRows.h"

#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

namespace Formats {

namespace {

using TReader = TBitmap (*)(TPictureInput&, const TReadLimits&);
using TOpener = std::unique_ptr<TRowReader> (*)(TPictureInput&, const TReadLimits&);

// A format's two ways in: its row reader, and a reader of the whole picture
// where the format has one (a rotated JPEG or TIFF is turned whole); the
// others' pictures are read whole through their rows.
struct TFormat {
    const char* Name;
    TOpener OpenRows;
    TReader ReadWhole;
};

// WebP's pictures, at most 16383 pixels a side, are always read whole.
std::unique_ptr<TRowReader> OpenWebPRows(TPictureInput& input, const TReadLimits& limits) {
    return WholeRows(ReadWebP(input, limits));
}

constexpr TFormat Bmp{"BMP", OpenBmpRows, nullptr};
constexpr TFormat Png{"PNG", OpenPngRows, nullptr};
constexpr TFormat Pnm{"PNM", OpenPnmRows, nullptr};
constexpr TFormat Jpeg{"JPEG", OpenJpegRowReader, ReadJpeg};
constexpr TFormat Tiff{"TIFF", OpenTiffRowReader, ReadTiff};
constexpr TFormat WebP{"WebP", OpenWebPRows, ReadWebP};

// The size is passed in because some signatures contain zero bytes, where a string comparison
// would stop early. An input shorter than the signature does not match.
bool StartsWith(std::span<const std::uint8_t> bytes, const char* signature, std::size_t size) {
    return bytes.size() >= size && std::memcmp(bytes.data(), signature, size) == 0;
}

bool IsBlank(std::uint8_t c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsPnm(std::span<const std::uint8_t> head) {
    return head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' &&
           (IsBlank(head[2]) || head[2] == '#');
}

// The formats whose pictures can follow one another in a stream, as
// ffmpeg's image2pipe and netpbm write them: their readers stop at the
// picture's last byte.
const TFormat* StreamFormatOf(std::span<const std::uint8_t> head) {
    if (StartsWith(head, "BM", 2)) {
        return &Bmp;
    }
    if (StartsWith(head, "\x89PNG\r\n\x1a\n", 8)) {
        return &Png;
    }
    if (IsPnm(head)) {
        return &Pnm;
    }
    return nullptr;
}

const TFormat* FormatOf(std::span<const std::uint8_t> head) {
    if (const TFormat* format = StreamFormatOf(head)) {
        return format;
    }
    if (StartsWith(head, "\xff\xd8\xff", 3)) {
        return &Jpeg;
    }
    // Classic and BigTIFF, in either byte order.
    if (StartsWith(head, "II*\0", 4) || StartsWith(head, "MM\0*", 4) ||
        StartsWith(head, "II+\0", 4) || StartsWith(head, "MM\0+", 4)) {
        return &Tiff;
    }
    if (StartsWith(head, "RIFF", 4) && head.size() >= 12 &&
        std::memcmp(head.data() + 8, "WEBP", 4) == 0) {
        return &WebP;
    }
    return nullptr;
}

// The format input begins with; throws when it begins none.
const TFormat& FormatAt(TPictureInput& input) {
    const std::span<const std::uint8_t> head = input.Peek(12);
    if (head.empty()) {
        throw EReadError("Stream read error");
    }
    const TFormat* format = FormatOf(head);
    if (format == nullptr) {
        throw EInvalidGraphic("Unknown picture format");
    }
    return *format;
}

template <class TRead>
TBitmap ReadWith(TRead&& read, TPictureInput& input, const TReadLimits& limits) {
    try {
        return read(input, limits);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
}

// A picture read whole is held whole, however its format reads: the whole
// limit holds for every format.
TReadLimits AsWhole(const TReadLimits& limits) noexcept {
    return TReadLimits::All(limits.WholeMaxPixels);
}

// The picture of format at input's position, whole.
TBitmap ReadWhole(const TFormat& format, TPictureInput& input, const TReadLimits& limits) {
    if (format.ReadWhole != nullptr) {
        return ReadWith(format.ReadWhole, input, limits);
    }
    return ReadWith(
        [&format](TPictureInput& in, const TReadLimits& whole) {
            return ReadAllRows(*format.OpenRows(in, whole), format.Name);
        },
        input, AsWhole(limits));
}

// The white space passed over between two pictures at most.
constexpr std::size_t MaxSpaceBetween = 4096;

} // namespace

TBitmap ReadPicture(const std::string& path, const TReadLimits& limits) {
    TPictureInput input(path);
    return ReadPicture(input, limits);
}

TBitmap ReadPicture(TPictureInput& input, const TReadLimits& limits) {
    return ReadWhole(FormatAt(input), input, limits);
}

std::unique_ptr<TRowReader> OpenRowReader(TPictureInput& input, const TReadLimits& limits) {
    const TFormat& format = FormatAt(input);
    try {
        return format.OpenRows(input, limits);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
}

TPictureStream::TPictureStream(TPictureInput& input, const TReadLimits& limits) noexcept
    : Input(input), Limits(limits) {}

TPictureStream::~TPictureStream() = default;

namespace {

// Reads picture number count of a stream with read, its failures told apart
// by that number.
template <class TRead>
auto NumberedPicture(const TPictureInput& input, int count, TRead&& read) {
    try {
        return read();
    } catch (const EReadError& error) {
        // The data ended inside the picture, rather than a read failing.
        if (input.Error() == 0) {
            throw EReadError("Picture " + std::to_string(count) +
                             " is truncated: the input ends inside it");
        }
        throw EReadError("Picture " + std::to_string(count) + ": " + error.Message());
    } catch (const EInvalidGraphic& error) {
        throw EInvalidGraphic("Picture " + std::to_string(count) + ": " + error.Message());
    } catch (const EOutOfMemory& error) {
        throw EOutOfMemory("Picture " + std::to_string(count) + ": " + error.Message());
    }
}

// The rows of picture number count of a stream, their failures told apart
// by that number.
class TNumberedRows final : public TRowReader {
public:
    TNumberedRows(const TPictureInput& input, int count, std::unique_ptr<TRowReader> rows)
        : TRowReader(rows->Width(), rows->Height(), rows->Pixels()), Input(input), Count(count),
          Rows(std::move(rows)) {}

    void Read(std::uint8_t* rows, std::ptrdiff_t pitch, int count) override {
        NumberedPicture(Input, Count, [&] { Rows->Read(rows, pitch, count); });
    }

private:
    const TPictureInput& Input;
    int Count;
    std::unique_ptr<TRowReader> Rows;
};

// Passes over the white space between two pictures, up to a bound: an
// endless stream of it begins no picture.
void SkipSpaceBetween(TPictureInput& input) {
    for (std::size_t skipped = 0; skipped < MaxSpaceBetween;) {
        const std::span<const std::uint8_t> bytes = input.Buffered();
        std::size_t blanks = 0;
        while (blanks < bytes.size() && skipped + blanks < MaxSpaceBetween &&
               IsBlank(bytes[blanks])) {
            ++blanks;
        }
        input.Consume(blanks);
        skipped += blanks;
        if (blanks < bytes.size() || bytes.empty()) {
            break;
        }
    }
}

template <class TOpen>
std::unique_ptr<TRowReader> Opening(TOpen&& open) {
    try {
        return open();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
}

} // namespace

std::unique_ptr<TRowReader> TPictureStream::NextRows() {
    if (Ended) {
        return nullptr;
    }
    if (Count == 0) {
        const std::span<const std::uint8_t> head = Input.Peek(12);
        ++Count;
        if (!head.empty() && FormatOf(head) == &Tiff) {
            Pages = std::make_unique<TTiffPages>(Input);
            PageCount = Pages->Count();
            return Opening([this] { return Pages->Rows(0, Limits); });
        }
        Ended = StreamFormatOf(head) == nullptr;
        return OpenRowReader(Input, Limits);
    }
    const auto numbered = [this](auto&& open) -> std::unique_ptr<TRowReader> {
        return std::make_unique<TNumberedRows>(
            Input, Count, NumberedPicture(Input, Count, [&] { return Opening(open); }));
    };
    if (Pages) {
        if (static_cast<std::uint32_t>(Count) >= PageCount) {
            Ended = true;
            return nullptr;
        }
        ++Count;
        return numbered(
            [this] { return Pages->Rows(static_cast<std::uint32_t>(Count - 1), Limits); });
    }
    SkipSpaceBetween(Input);
    const TFormat* format = StreamFormatOf(Input.Peek(12));
    if (format == nullptr) {
        Ended = true;
        return nullptr;
    }
    ++Count;
    return numbered([&] { return format->OpenRows(Input, Limits); });
}

std::optional<TBitmap> TPictureStream::Next() {
    if (Ended) {
        return std::nullopt;
    }
    if (Count == 0) {
        const std::span<const std::uint8_t> head = Input.Peek(12);
        ++Count;
        if (!head.empty() && FormatOf(head) == &Tiff) {
            Pages = std::make_unique<TTiffPages>(Input);
            TBitmap first = ReadWith(
                [this](TPictureInput&, const TReadLimits& limits) {
                    return Pages->Read(0, limits.WholeMaxPixels);
                },
                Input, Limits);
            PageCount = Pages->Count();
            return first;
        }
        Ended = StreamFormatOf(head) == nullptr;
        return ReadPicture(Input, Limits);
    }
    if (Pages) {
        if (static_cast<std::uint32_t>(Count) >= PageCount) {
            Ended = true;
            return std::nullopt;
        }
        ++Count;
        return NumberedPicture(Input, Count, [this] {
            return ReadWith(
                [this](TPictureInput&, const TReadLimits& limits) {
                    return Pages->Read(static_cast<std::uint32_t>(Count - 1),
                                       limits.WholeMaxPixels);
                },
                Input, Limits);
        });
    }
    SkipSpaceBetween(Input);
    const TFormat* format = StreamFormatOf(Input.Peek(12));
    if (format == nullptr) {
        // The end, or bytes that begin no picture: those are left unread, as
        // a reader of one picture leaves whatever follows it.
        Ended = true;
        return std::nullopt;
    }
    ++Count;
    return NumberedPicture(Input, Count, [&] { return ReadWhole(*format, Input, Limits); });
}

} // namespace Formats
