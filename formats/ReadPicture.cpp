// Picks a reader by the input's first bytes, and reads the pictures of a
// stream one after another.

#include "FormatReaders.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PictureStream.h"
#include "SysUtils.h"
#include "TiffPages.h"

#include <cstring>
#include <span>
#include <string>

namespace Formats {

namespace {

using TReader = TBitmap (*)(TPictureInput&, const TReadLimits&);

bool StartsWith(std::span<const std::uint8_t> bytes, const char* signature, std::size_t size) {
    return bytes.size() >= size && std::memcmp(bytes.data(), signature, size) == 0;
}

bool IsPnm(std::span<const std::uint8_t> head) {
    const auto blank = [](std::uint8_t c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    return head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' &&
           (blank(head[2]) || head[2] == '#');
}

// The formats whose pictures can follow one another in a stream, as
// ffmpeg's image2pipe and netpbm write them: their readers stop at the
// picture's last byte.
TReader StreamReaderFor(std::span<const std::uint8_t> head) {
    if (StartsWith(head, "BM", 2)) {
        return ReadBmp;
    }
    if (StartsWith(head, "\x89PNG\r\n\x1a\n", 8)) {
        return ReadPng;
    }
    if (IsPnm(head)) {
        return ReadPnm;
    }
    return nullptr;
}

TReader ReaderFor(std::span<const std::uint8_t> head) {
    if (const TReader reader = StreamReaderFor(head)) {
        return reader;
    }
    if (StartsWith(head, "\xff\xd8\xff", 3)) {
        return ReadJpeg;
    }
    // Classic and BigTIFF, in either byte order.
    if (StartsWith(head, "II*\0", 4) || StartsWith(head, "MM\0*", 4) ||
        StartsWith(head, "II+\0", 4) || StartsWith(head, "MM\0+", 4)) {
        return ReadTiff;
    }
    if (StartsWith(head, "RIFF", 4) && head.size() >= 12 &&
        std::memcmp(head.data() + 8, "WEBP", 4) == 0) {
        return ReadWebP;
    }
    return nullptr;
}

template <class TRead>
TBitmap ReadWith(TRead&& read, TPictureInput& input, const TReadLimits& limits) {
    try {
        return read(input, limits);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
}

bool IsBlank(std::uint8_t c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The white space passed over between two pictures at most.
constexpr std::size_t MaxSpaceBetween = 4096;

} // namespace

TBitmap ReadPicture(const std::string& path, const TReadLimits& limits) {
    TPictureInput input(path);
    return ReadPicture(input, limits);
}

TBitmap ReadPicture(TPictureInput& input, const TReadLimits& limits) {
    const std::span<const std::uint8_t> head = input.Peek(12);
    if (head.empty()) {
        throw EReadError("Stream read error");
    }
    const TReader reader = ReaderFor(head);
    if (reader == nullptr) {
        throw EInvalidGraphic("Unknown picture format");
    }
    return ReadWith(reader, input, limits);
}

TPictureStream::TPictureStream(TPictureInput& input, const TReadLimits& limits) noexcept
    : Input(input), Limits(limits) {}

TPictureStream::~TPictureStream() = default;

namespace {

// Reads picture number count of a stream with read, its failures told apart
// by that number.
template <class TRead>
TBitmap NumberedPicture(const TPictureInput& input, int count, TRead&& read) {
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

} // namespace

std::optional<TBitmap> TPictureStream::Next() {
    if (Ended) {
        return std::nullopt;
    }
    if (Count == 0) {
        const std::span<const std::uint8_t> head = Input.Peek(12);
        ++Count;
        if (!head.empty() && ReaderFor(head) == ReadTiff) {
            Pages = std::make_unique<TTiffPages>(Input);
            TBitmap first = ReadWith(
                [this](TPictureInput&, const TReadLimits& limits) {
                    return Pages->Read(0, limits.WholeMaxPixels);
                },
                Input, Limits);
            PageCount = Pages->Count();
            return first;
        }
        Ended = StreamReaderFor(head) == nullptr;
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
    // White space between pictures, up to a bound: an endless stream of it
    // begins no picture.
    for (std::size_t skipped = 0; skipped < MaxSpaceBetween;) {
        const std::span<const std::uint8_t> bytes = Input.Buffered();
        std::size_t blanks = 0;
        while (blanks < bytes.size() && skipped + blanks < MaxSpaceBetween &&
               IsBlank(bytes[blanks])) {
            ++blanks;
        }
        Input.Consume(blanks);
        skipped += blanks;
        if (blanks < bytes.size() || bytes.empty()) {
            break;
        }
    }
    const TReader reader = StreamReaderFor(Input.Peek(12));
    if (reader == nullptr) {
        // The end, or bytes that begin no picture: those are left unread, as
        // a reader of one picture leaves whatever follows it.
        Ended = true;
        return std::nullopt;
    }
    ++Count;
    return NumberedPicture(Input, Count, [&] { return ReadWith(reader, Input, Limits); });
}

} // namespace Formats
