// libFuzzer target for one picture reader, chosen at build time by
// FUZZ_READER (ReadPng, ReadJpeg, ReadTiff, ReadWebP, ReadPnm or ReadBmp).
// The reader is called directly, so inputs whose signature the fuzzer has
// broken still reach it. Each input is read twice: from a file (positioned
// reads, TIFF in place) and through a pipe, the streaming path that standard
// input and devices take. Either it gives a 24-bit picture whose every row
// can be read, the same both ways, or it fails with one of the platform's
// exceptions. Where FUZZ_ROWS names the format's row reader, the file is
// read a third time by it, a few rows at a time as the streaming pass reads,
// and must give the same picture or fail as well.

#include "FormatReaders.h"
#include "FormatRows.h"
#include "Graphics.h"
#include "PictureInput.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#ifndef FUZZ_READER
#error "FUZZ_READER names the reader to fuzz"
#endif

namespace {

// Touches the first and last byte of every row: a wrong row count or stride
// shows up under AddressSanitizer.
std::uint32_t Touch(const TBitmap& bitmap) {
    std::uint32_t sum = 0;
    const std::ptrdiff_t lastByte = 3 * static_cast<std::ptrdiff_t>(bitmap.Width()) - 1;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        sum += row[0] + row[lastByte];
    }
    return sum;
}

// One limit for every way of reading, far below the whole picture's: each
// input is held up to three times at once (from the file, from the pipe, by
// rows), and three pictures at 2^28 pixels would pass the fuzzer's memory
// limit on a header of a few bytes. The checks against the limit are the
// same code at any limit.
const Formats::TReadLimits Limits = Formats::TReadLimits::All(std::uint64_t{1} << 24);

std::optional<TBitmap> Read(int fd) {
    Formats::TPictureInput input(fd, "fuzz");
    try {
        return Formats::FUZZ_READER(input, Limits);
    } catch (const Exception&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

#ifdef FUZZ_ROWS
// The rows three at a time into a buffer of their own, then into a 24-bit
// picture, grey as R = G = B.
std::optional<TBitmap> ReadByRows(int fd) {
    Formats::TPictureInput input(fd, "fuzz");
    try {
        const std::unique_ptr<Formats::TRowReader> rows = Formats::FUZZ_ROWS(input, Limits);
        const auto width = static_cast<std::size_t>(rows->Width());
        const bool grey = rows->Pixels() == Formats::TRowPixels::Grey;
        const std::size_t rowBytes = (grey ? 1 : 3) * width;
        constexpr int Chunk = 3;
        std::vector<std::uint8_t> buffer(rowBytes * Chunk);
        TBitmap picture;
        picture.SetSize(rows->Width(), rows->Height());
        for (int y = 0; y < rows->Height(); y += Chunk) {
            const int count = std::min(Chunk, rows->Height() - y);
            rows->Read(buffer.data(), static_cast<std::ptrdiff_t>(rowBytes), count);
            for (int i = 0; i < count; ++i) {
                const std::uint8_t* from = buffer.data() + std::size_t(i) * rowBytes;
                std::uint8_t* to = picture.ScanLine(y + i);
                for (std::size_t x = 0; x < 3 * width; ++x) {
                    to[x] = grey ? from[x / 3] : from[x];
                }
            }
        }
        return picture;
    } catch (const Exception&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
#endif

bool SamePixels(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    for (int y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), 3 * std::size_t(a.Width())) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A pipe holds at least 64 KiB, so a smaller input is written whole
    // before it is read, with no writer thread.
    if (size > 65536) {
        return 0;
    }
    const int file = ::memfd_create("fuzz", MFD_CLOEXEC);
    int ends[2] = {-1, -1};
    if (file < 0 || ::pipe(ends) != 0) {
        std::abort();
    }
    if (::write(file, data, size) != static_cast<ssize_t>(size) ||
        ::write(ends[1], data, size) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    ::close(ends[1]);
    ::lseek(file, 0, SEEK_SET);
#ifdef FUZZ_ROWS
    const std::optional<TBitmap> byRows = ReadByRows(::dup(file));
#endif
    const std::optional<TBitmap> fromFile = Read(file);
    const std::optional<TBitmap> fromPipe = Read(ends[0]);
    volatile std::uint32_t sink = 0;
    if (fromFile) {
        if (fromFile->PixelFormat() != pf24bit) {
            std::abort();
        }
        sink = Touch(*fromFile);
    }
    // TIFF from a pipe is read whole into memory, the same bytes: every
    // reader must come to the same picture both ways.
    if (fromFile.has_value() != fromPipe.has_value() ||
        (fromFile && !SamePixels(*fromFile, *fromPipe))) {
        std::abort();
    }
#ifdef FUZZ_ROWS
    if (fromFile.has_value() != byRows.has_value() ||
        (fromFile && !SamePixels(*fromFile, *byRows))) {
        std::abort();
    }
#endif
    static_cast<void>(sink);
    return 0;
}
