// Picks a reader by the input's first bytes.

#include "FormatReaders.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "SysUtils.h"

#include <cstring>
#include <span>

namespace Formats {

namespace {

using TReader = TBitmap (*)(TPictureInput&);

bool StartsWith(std::span<const std::uint8_t> bytes, const char* signature, std::size_t size) {
    return bytes.size() >= size && std::memcmp(bytes.data(), signature, size) == 0;
}

bool IsPnm(std::span<const std::uint8_t> head) {
    const auto blank = [](std::uint8_t c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    return head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
           (blank(head[2]) || head[2] == '#');
}

TReader ReaderFor(std::span<const std::uint8_t> head) {
    if (StartsWith(head, "BM", 2)) {
        return ReadBmp;
    }
    if (StartsWith(head, "\x89PNG\r\n\x1a\n", 8)) {
        return ReadPng;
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
    if (IsPnm(head)) {
        return ReadPnm;
    }
    return nullptr;
}

} // namespace

TBitmap ReadPicture(const std::string& path) {
    TPictureInput input(path);
    return ReadPicture(input);
}

TBitmap ReadPicture(TPictureInput& input) {
    const std::span<const std::uint8_t> head = input.Peek(12);
    if (head.empty()) {
        throw EReadError("Stream read error");
    }
    const TReader reader = ReaderFor(head);
    if (reader == nullptr) {
        throw EInvalidGraphic("Unknown picture format");
    }
    try {
        return reader(input);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
}

} // namespace Formats
