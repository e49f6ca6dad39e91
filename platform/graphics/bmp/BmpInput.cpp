/*
 * Hands out a source's bytes in order through the window Begin to End of a buffer, which is
 * refilled only once it is empty. Fetched counts what has left the source, so the position is
 * Fetched less what is still buffered, and each read or skip must add to it. Taking and skipping
 * use up buffered bytes first, then turn to the source within the limit. Running into the limit
 * sets LimitReached, which Failure reads afterwards.
 */
#include "BmpInput.h"

#include <algorithm>
#include <cstring>

namespace Platform::Bmp {

namespace {

// Pieces at least this long go straight into place; shorter ones, such as
// the codes of RLE data, come through the buffer.
constexpr std::size_t BufferSize = std::size_t{1} << 16;

} // namespace

bool TBmpInput::Refill() {
    Begin = 0;
    End = 0;
    const std::uint64_t allowed = Allowed();
    if (allowed == 0) {
        LimitReached = true;
        return false;
    }
    if (!Buffer) {
        Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(BufferSize);
    }
    const std::size_t asked = static_cast<std::size_t>(std::min<std::uint64_t>(ReadSize, allowed));
    // Requests grow 4096, 8192, 16384, 32768, then stay at 65536, even when the limit cut the last
    // one short.
    ReadSize = std::min(2 * ReadSize, BufferSize);
    const std::size_t got = Source.ReadSome(Buffer.get(), asked);
    Fetched += got;
    End = got;
    return got > 0;
}

bool TBmpInput::Take(std::uint8_t* into, std::size_t bytes) {
    if (bytes <= Buffered()) {
        if (bytes > 0) {
            std::memcpy(into, Buffer.get() + Begin, bytes);
            Begin += bytes;
        }
        return true;
    }
    std::size_t done = Buffered();
    if (done > 0) {
        std::memcpy(into, Buffer.get() + Begin, done);
    }
    // Refill and the direct read both count on an empty window; leftover bounds would make
    // Position() wrong.
    Begin = 0;
    End = 0;
    while (done < bytes) {
        const std::size_t wanted = bytes - done;
        if (wanted >= BufferSize) {
            const std::uint64_t allowed = Allowed();
            if (allowed == 0) {
                LimitReached = true;
                return false;
            }
            // A request cut by the limit and met in full comes round again, finds nothing allowed
            // and fails there.
            const auto asked = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, allowed));
            const std::size_t got = Source.Read(into + done, asked);
            Fetched += got;
            done += got;
            if (got < asked) {
                return false;
            }
            continue;
        }
        if (!Refill()) {
            return false;
        }
        const std::size_t part = std::min(wanted, Buffered());
        std::memcpy(into + done, Buffer.get() + Begin, part);
        Begin += part;
        done += part;
    }
    return true;
}

bool TBmpInput::SkipTo(std::uint64_t position) {
    // Unsigned: a position already passed would wrap to a huge gap.
    std::uint64_t gap = position - Position();
    if (gap <= Buffered()) {
        Begin += static_cast<std::size_t>(gap);
        return true;
    }
    gap -= Buffered();
    Begin = 0;
    End = 0;
    const std::uint64_t allowed = Allowed();
    if (gap > allowed) {
        LimitReached = true;
        // With 100 bytes allowed and a gap of 150, 100 are skipped and the call still fails.
        gap = allowed;
    }
    const std::uint64_t skipped = Source.Skip(gap);
    Fetched += skipped;
    return skipped == gap && !LimitReached;
}

std::optional<std::uint64_t> TBmpInput::Remaining() const noexcept {
    const std::optional<std::uint64_t> left = Source.Remaining();
    if (!left) {
        return std::nullopt;
    }
    return *left + Buffered();
}

TBmpError TBmpInput::Failure() const noexcept {
    // A source error outranks the limit.
    if (Source.Error() != 0) {
        return TBmpError::ReadFailed;
    }
    return LimitReached ? TBmpError::Invalid : TBmpError::Truncated;
}

} // namespace Platform::Bmp
