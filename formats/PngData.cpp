#include "PngData.h"

#include "FormatError.h"
#include "SysUtils.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <spng.h>
#include <thread>
#include <zlib.h>

namespace Formats {

namespace {

constexpr const char* Format = "PNG";

// Compressed bytes read from the chunks at a time.
constexpr std::size_t InputBytes = std::size_t{1} << 16;

bool IsType(const std::uint8_t* type, const char* name) noexcept {
    return std::memcmp(type, name, 4) == 0;
}

[[noreturn]] void ThrowDataTruncated() {
    ThrowPngFailure(SPNG_EIDAT_TOO_SHORT);
}
[[noreturn]] void ThrowDataCorrupt() {
    ThrowPngFailure(SPNG_EZLIB);
}

// Undoes filter on raw into row, bytes long (a whole number of pixels of
// Step bytes), given the row above. The pixels left and above left are
// carried in registers from one pixel to the next: each byte of Sub, Average
// and Paeth waits for the one Step bytes before it, and reading it back from
// memory would add to that wait.
template <std::size_t Step>
void UnfilterRow(std::uint8_t filter, const std::uint8_t* raw, std::uint8_t* row,
                 const std::uint8_t* above, std::size_t bytes) {
    int left[Step] = {};
    int aboveLeft[Step] = {};
    switch (filter) {
    case 0:
        std::memcpy(row, raw, bytes);
        return;
    case 1:
        for (std::size_t i = 0; i < bytes; i += Step) {
            for (std::size_t k = 0; k < Step; ++k) {
                left[k] = (raw[i + k] + left[k]) & 0xFF;
                row[i + k] = static_cast<std::uint8_t>(left[k]);
            }
        }
        return;
    case 2:
        for (std::size_t i = 0; i < bytes; ++i) {
            row[i] = static_cast<std::uint8_t>(raw[i] + above[i]);
        }
        return;
    case 3:
        for (std::size_t i = 0; i < bytes; i += Step) {
            for (std::size_t k = 0; k < Step; ++k) {
                left[k] = (raw[i + k] + ((left[k] + above[i + k]) >> 1)) & 0xFF;
                row[i + k] = static_cast<std::uint8_t>(left[k]);
            }
        }
        return;
    case 4:
        for (std::size_t i = 0; i < bytes; i += Step) {
            for (std::size_t k = 0; k < Step; ++k) {
                const int up = above[i + k];
                left[k] = (raw[i + k] + PaethPredictor(left[k], up, aboveLeft[k])) & 0xFF;
                aboveLeft[k] = up;
                row[i + k] = static_cast<std::uint8_t>(left[k]);
            }
        }
        return;
    default:
        ThrowPngFailure(SPNG_EFILTER);
    }
}

void Unfilter(const std::uint8_t* filtered, std::uint8_t* row, const std::uint8_t* above,
              std::size_t bytes, std::size_t step) {
    const std::uint8_t filter = filtered[0];
    switch (step) {
    case 1:
        return UnfilterRow<1>(filter, filtered + 1, row, above, bytes);
    case 2:
        return UnfilterRow<2>(filter, filtered + 1, row, above, bytes);
    case 3:
        return UnfilterRow<3>(filter, filtered + 1, row, above, bytes);
    default:
        return UnfilterRow<4>(filter, filtered + 1, row, above, bytes);
    }
}

} // namespace

void ThrowPngFailure(int code) {
    if (code == SPNG_EIDAT_TOO_SHORT) {
        ThrowInvalid(Format, "the picture data is truncated");
    }
    if (code == SPNG_EIDAT_STREAM || code == SPNG_EZLIB) {
        ThrowInvalid(Format, "the picture data is corrupt");
    }
    ThrowInvalid(Format, spng_strerror(code));
}

// The compressed side: the picture chunks, their checksums, and zlib.
class TPngData::TCompressed {
public:
    explicit TCompressed(TPngChunkSource& source) : Source(source), Input(InputBytes) {
        NextChunk();
        if (!InPictureData) {
            // No picture data before IEND, or a critical chunk no decoder knows.
            ThrowPngFailure(IsType(Type, "IEND") ? SPNG_ECHUNK_POS : SPNG_ECHUNK_UNKNOWN_CRITICAL);
        }
        if (inflateInit(&Stream) != Z_OK) {
            throw EOutOfMemory("Out of memory");
        }
    }
    ~TCompressed() { inflateEnd(&Stream); }
    TCompressed(const TCompressed&) = delete;
    TCompressed& operator=(const TCompressed&) = delete;

    // The next bytes of the picture data into into.
    void Inflate(std::uint8_t* into, std::size_t bytes) {
        Stream.next_out = into;
        Stream.avail_out = static_cast<uInt>(bytes);
        while (Stream.avail_out > 0) {
            if (Ended || (Stream.avail_in == 0 && !Refill())) {
                ThrowDataTruncated();
            }
            Step();
        }
    }

    // The end of the zlib stream, whose checksum zlib checks (bytes past the
    // rows are read and let go), the rest of the picture chunks, then IEND.
    void Finish() {
        std::uint8_t scrap[256];
        while (!Ended && (Stream.avail_in > 0 || Refill())) {
            Stream.next_out = scrap;
            Stream.avail_out = sizeof scrap;
            Step();
        }
        Stream.avail_in = 0;
        while (Refill()) {
            Stream.avail_in = 0;
        }
        if (!IsType(Type, "IEND")) {
            ThrowPngFailure(SPNG_ECHUNK_UNKNOWN_CRITICAL);
        }
        if (DataLeft != 0) {
            ThrowPngFailure(SPNG_ECHUNK_SIZE);
        }
        CheckCrc();
    }

private:
    void Step() {
        const int result = inflate(&Stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            Ended = true;
        } else if (result == Z_MEM_ERROR) {
            throw EOutOfMemory("Out of memory");
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            ThrowDataCorrupt();
        }
    }

    // More compressed data from the picture chunks; false after the last.
    bool Refill() {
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
        Stream.next_in = Input.data();
        Stream.avail_in = static_cast<uInt>(part);
        return true;
    }

    // Reads the next chunk's header; its CRC begins with the type.
    void NextChunk() {
        std::uint8_t header[8];
        if (Source.Read(header, sizeof header) != sizeof header) {
            ThrowTruncated(Format);
        }
        std::memcpy(Type, header + 4, 4);
        DataLeft = PngNumber(header);
        Crc = static_cast<std::uint32_t>(crc32(0, Type, 4));
        InPictureData = IsType(Type, "IDAT");
    }

    void CheckCrc() {
        std::uint8_t stored[4];
        if (Source.Read(stored, sizeof stored) != sizeof stored) {
            ThrowTruncated(Format);
        }
        if (PngNumber(stored) != Crc) {
            ThrowPngFailure(SPNG_ECHUNK_CRC);
        }
    }

    TPngChunkSource& Source;
    std::vector<std::uint8_t> Input;
    z_stream Stream{};
    bool Ended = false;
    // The chunk being read: its type, the data bytes left, its CRC so far.
    std::uint8_t Type[4] = {};
    std::uint32_t DataLeft = 0;
    std::uint32_t Crc = 0;
    bool InPictureData = false;
};

// The filtered rows of the whole picture, inflated on a thread of their own
// into a ring of rows, and what it then found at the end of the data. A
// failure comes out at the first row it kept from being inflated, or at
// Finish, as it would have without the thread.
class TPngData::TAhead {
public:
    TAhead(TCompressed& compressed, std::size_t rowBytes, std::uint32_t height)
        : Compressed(compressed), RowBytes(rowBytes), Height(height),
          Slots(static_cast<std::uint32_t>(std::clamp<std::size_t>(RingBytes / rowBytes, 4, 256))),
          Ring(Slots * rowBytes), Thread([this] { Run(); }) {}

    ~TAhead() {
        {
            const std::lock_guard lock(Mutex);
            Stopping = true;
        }
        Changed.notify_all();
        Thread.join();
    }
    TAhead(const TAhead&) = delete;
    TAhead& operator=(const TAhead&) = delete;

    // The next filtered row, in the ring until Release.
    const std::uint8_t* Next() {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [this] { return Inflated > Taken || Done; });
        if (Inflated == Taken) {
            // Done before this row: the inflating failed (or the rows ran out).
            if (Failure) {
                std::rethrow_exception(Failure);
            }
            ThrowDataTruncated();
        }
        return Slot(Taken);
    }
    void Release() {
        {
            const std::lock_guard lock(Mutex);
            ++Taken;
        }
        Changed.notify_all();
    }

    // Waits for the end of the data and the chunks after it.
    void Finish() {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [this] { return Done; });
        if (Failure) {
            std::rethrow_exception(Failure);
        }
    }

private:
    // Rows for a few milliseconds of zlib or of unfiltering, so that neither
    // waits on the other's slower stretches; at least 4 rows, at most 256.
    static constexpr std::size_t RingBytes = std::size_t{1} << 20;

    std::uint8_t* Slot(std::uint32_t row) noexcept {
        return Ring.data() + std::size_t{row % Slots} * RowBytes;
    }

    void Run() {
        std::exception_ptr failure;
        try {
            for (std::uint32_t row = 0; row < Height; ++row) {
                {
                    std::unique_lock lock(Mutex);
                    Changed.wait(lock, [&] { return Stopping || row - Taken < Slots; });
                    if (Stopping) {
                        return;
                    }
                }
                Compressed.Inflate(Slot(row), RowBytes);
                {
                    const std::lock_guard lock(Mutex);
                    ++Inflated;
                }
                Changed.notify_all();
            }
            Compressed.Finish();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(Mutex);
            Failure = failure;
            Done = true;
        }
        Changed.notify_all();
    }

    TCompressed& Compressed;
    std::size_t RowBytes;
    std::uint32_t Height;
    std::uint32_t Slots;
    std::vector<std::uint8_t> Ring;
    std::mutex Mutex;
    std::condition_variable Changed;
    // Rows inflated into the ring, and rows taken out of it.
    std::uint32_t Inflated = 0;
    std::uint32_t Taken = 0;
    bool Done = false;
    bool Stopping = false;
    std::exception_ptr Failure;
    std::thread Thread;
};

TPngData::TPngData(TPngChunkSource& source, std::uint32_t width, std::uint32_t height,
                   std::size_t channels, std::uint64_t aheadAbove)
    : Channels(channels), RowBytes(std::size_t{width} * channels),
      Compressed(std::make_unique<TCompressed>(source)), Current(RowBytes), Previous(RowBytes) {
    if (std::uint64_t{height} * (RowBytes + 1) > aheadAbove) {
        Ahead = std::make_unique<TAhead>(*Compressed, RowBytes + 1, height);
    } else {
        Filtered.resize(RowBytes + 1);
    }
}

TPngData::~TPngData() = default;

const std::uint8_t* TPngData::NextRow() {
    std::swap(Current, Previous);
    if (Ahead) {
        Unfilter(Ahead->Next(), Current.data(), Previous.data(), RowBytes, Channels);
        Ahead->Release();
    } else {
        Compressed->Inflate(Filtered.data(), Filtered.size());
        Unfilter(Filtered.data(), Current.data(), Previous.data(), RowBytes, Channels);
    }
    return Current.data();
}

void TPngData::Finish() {
    if (Ahead) {
        Ahead->Finish();
    } else {
        Compressed->Finish();
    }
}

} // namespace Formats
