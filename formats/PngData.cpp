#include "PngData.h"

#include "FormatError.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <spng.h>
#include <zlib.h>

namespace Formats {

namespace {

constexpr const char* Format = "PNG";

// Compressed bytes read from the chunks at a time.
constexpr std::size_t InputBytes = std::size_t{1} << 16;

std::uint32_t Big32(const std::uint8_t* bytes) noexcept {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

bool IsType(const std::uint8_t* type, const char* name) noexcept {
    return std::memcmp(type, name, 4) == 0;
}

// Failures in libspng's words, so that a file is refused alike whichever
// decoder reads it.
[[noreturn]] void ThrowSpng(int code) {
    ThrowInvalid(Format, spng_strerror(code));
}
[[noreturn]] void ThrowDataTruncated() {
    ThrowInvalid(Format, "the picture data is truncated");
}
[[noreturn]] void ThrowDataCorrupt() {
    ThrowInvalid(Format, "the picture data is corrupt");
}

// Undoes filter on row, bytes long (a whole number of pixels of Step
// bytes), given the row above. The pixels left and above left are carried
// in registers from one pixel to the next: each byte of Sub, Average and
// Paeth waits for the one Step bytes before it, and reading it back from
// memory would add to that wait.
template <std::size_t Step>
void UnfilterRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above,
                 std::size_t bytes) {
    int left[Step] = {};
    int aboveLeft[Step] = {};
    switch (filter) {
    case 0:
        return;
    case 1:
        for (std::size_t i = 0; i < bytes; i += Step) {
            for (std::size_t k = 0; k < Step; ++k) {
                left[k] = (row[i + k] + left[k]) & 0xFF;
                row[i + k] = static_cast<std::uint8_t>(left[k]);
            }
        }
        return;
    case 2:
        for (std::size_t i = 0; i < bytes; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
        }
        return;
    case 3:
        for (std::size_t i = 0; i < bytes; i += Step) {
            for (std::size_t k = 0; k < Step; ++k) {
                left[k] = (row[i + k] + ((left[k] + above[i + k]) >> 1)) & 0xFF;
                row[i + k] = static_cast<std::uint8_t>(left[k]);
            }
        }
        return;
    case 4:
        for (std::size_t i = 0; i < bytes; i += Step) {
            for (std::size_t k = 0; k < Step; ++k) {
                const int up = above[i + k];
                left[k] = (row[i + k] + PaethPredictor(left[k], up, aboveLeft[k])) & 0xFF;
                aboveLeft[k] = up;
                row[i + k] = static_cast<std::uint8_t>(left[k]);
            }
        }
        return;
    default:
        ThrowSpng(SPNG_EFILTER);
    }
}

void Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
              std::size_t step) {
    switch (step) {
    case 1:
        return UnfilterRow<1>(filter, row, above, bytes);
    case 2:
        return UnfilterRow<2>(filter, row, above, bytes);
    case 3:
        return UnfilterRow<3>(filter, row, above, bytes);
    default:
        return UnfilterRow<4>(filter, row, above, bytes);
    }
}

} // namespace

struct TPngData::TInflater {
    z_stream Stream{};
    bool Ended = false;

    TInflater() {
        if (inflateInit(&Stream) != Z_OK) {
            throw EOutOfMemory("Out of memory");
        }
    }
    ~TInflater() { inflateEnd(&Stream); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
};

TPngData::TPngData(TPngChunkSource& source, std::uint32_t width, std::size_t channels)
    : Source(source), Channels(channels), RowBytes(std::size_t{width} * channels),
      Current(RowBytes), Previous(RowBytes), Input(InputBytes),
      Zlib(std::make_unique<TInflater>()) {
    NextChunk();
    if (!InPictureData) {
        // No picture data before IEND, or a critical chunk no decoder knows.
        ThrowSpng(IsType(Type, "IEND") ? SPNG_ECHUNK_POS : SPNG_ECHUNK_UNKNOWN_CRITICAL);
    }
}

TPngData::~TPngData() = default;

const std::uint8_t* TPngData::NextRow() {
    std::swap(Current, Previous);
    std::uint8_t filter = 0;
    Inflate(&filter, 1);
    std::uint8_t* row = Current.data();
    Inflate(row, RowBytes);
    Unfilter(filter, row, Previous.data(), RowBytes, Channels);
    return row;
}

void TPngData::Inflate(std::uint8_t* into, std::size_t bytes) {
    z_stream& stream = Zlib->Stream;
    stream.next_out = into;
    stream.avail_out = static_cast<uInt>(bytes);
    while (stream.avail_out > 0) {
        if (Zlib->Ended || (stream.avail_in == 0 && !Refill())) {
            ThrowDataTruncated();
        }
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            Zlib->Ended = true;
        } else if (result == Z_MEM_ERROR) {
            throw EOutOfMemory("Out of memory");
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            ThrowDataCorrupt();
        }
    }
}

bool TPngData::Refill() {
    for (;;) {
        if (!InPictureData) {
            return false;
        }
        if (DataLeft > 0) {
            break;
        }
        CheckCrc();
        NextChunk();
    }
    // The rows before a cut are handed out before the cut is found.
    const std::size_t part =
        Source.Read(Input.data(), std::min<std::size_t>(DataLeft, Input.size()));
    if (part == 0) {
        ThrowTruncated(Format);
    }
    Crc = static_cast<std::uint32_t>(crc32(Crc, Input.data(), static_cast<uInt>(part)));
    DataLeft -= static_cast<std::uint32_t>(part);
    Zlib->Stream.next_in = Input.data();
    Zlib->Stream.avail_in = static_cast<uInt>(part);
    return true;
}

void TPngData::NextChunk() {
    std::uint8_t header[8];
    if (Source.Read(header, sizeof header) != sizeof header) {
        ThrowTruncated(Format);
    }
    std::memcpy(Type, header + 4, 4);
    DataLeft = Big32(header);
    Crc = static_cast<std::uint32_t>(crc32(0, Type, 4));
    InPictureData = IsType(Type, "IDAT");
}

void TPngData::CheckCrc() {
    std::uint8_t stored[4];
    if (Source.Read(stored, sizeof stored) != sizeof stored) {
        ThrowTruncated(Format);
    }
    if (Big32(stored) != Crc) {
        ThrowSpng(SPNG_ECHUNK_CRC);
    }
}

void TPngData::Finish() {
    // The end of the zlib stream, whose checksum zlib checks; bytes past the
    // rows are read and let go.
    z_stream& stream = Zlib->Stream;
    std::uint8_t scrap[256];
    while (!Zlib->Ended && (stream.avail_in > 0 || Refill())) {
        stream.next_out = scrap;
        stream.avail_out = sizeof scrap;
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            Zlib->Ended = true;
        } else if (result == Z_MEM_ERROR) {
            throw EOutOfMemory("Out of memory");
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            ThrowDataCorrupt();
        }
    }
    // The rest of the picture chunks, then IEND.
    stream.avail_in = 0;
    while (Refill()) {
        stream.avail_in = 0;
    }
    if (!IsType(Type, "IEND")) {
        ThrowSpng(SPNG_ECHUNK_UNKNOWN_CRITICAL);
    }
    if (DataLeft != 0) {
        ThrowSpng(SPNG_ECHUNK_SIZE);
    }
    CheckCrc();
}

} // namespace Formats
