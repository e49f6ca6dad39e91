// A BMP file's bytes as the decoders take them: forward only, never past a
// limit that the headers set, through a small buffer for the two-byte codes
// of RLE data and straight into place for large pieces such as rows.
#pragma once

#include "BmpImage.h"
#include "ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Platform::Bmp {

class TBmpInput {
public:
    explicit TBmpInput(TByteSource& source) noexcept : Source(source) {}

    // Bytes of the file taken so far: the offset of the next byte.
    std::uint64_t Position() const noexcept { return Fetched - Buffered(); }

    // No byte at or past offset limit is ever asked of the source.
    void SetLimit(std::uint64_t limit) noexcept { Limit = limit; }

    // Copies the next bytes bytes into into; false when they cannot all be
    // had, Failure() then saying why.
    bool Take(std::uint8_t* into, std::size_t bytes);
    // Passes on to offset position, which must not lie behind Position().
    bool SkipTo(std::uint64_t position);

    // The bytes left from Position(), where the source knows them.
    std::optional<std::uint64_t> Remaining() const noexcept;

    // Why the last Take or SkipTo fell short: ReadFailed when the source
    // failed, Invalid when the data went on past the limit, else Truncated.
    TBmpError Failure() const noexcept;

private:
    std::size_t Buffered() const noexcept { return End - Begin; }
    std::uint64_t Allowed() const noexcept { return Limit > Fetched ? Limit - Fetched : 0; }
    // Refills the empty buffer with what the source gives at once; false
    // when it gives nothing.
    bool Refill();

    TByteSource& Source;
    // Made on the first refill and left uncleared: only the pages reads
    // reach are ever touched.
    std::unique_ptr<std::uint8_t[]> Buffer;
    // Bytes a refill asks for: a few kilobytes at first, for the headers of
    // a file whose rows mostly go straight to their place, twice as many each
    // refill after, up to the buffer's size.
    std::size_t ReadSize = std::size_t{1} << 12;
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::uint64_t Fetched = 0;
    std::uint64_t Limit = UINT64_MAX;
    bool LimitReached = false;
};

} // namespace Platform::Bmp
