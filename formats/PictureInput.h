// An open file that a picture is read from, front to back.
#pragma once

#include "ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Formats {

// A regular file is read with positioned reads, so that a reader that needs
// to seek (TIFF) can use it in place; anything else (a pipe, a device) is read
// as a stream that can only go forward. Small reads are served from a buffer,
// so a reader may take a stream a few bytes at a time; bytes looked at with
// Peek are handed out again by Read.
class TPictureInput {
public:
    // Opens path for reading. Throws EFOpenError "Cannot open file <path>"
    // when it cannot be opened or is a folder.
    explicit TPictureInput(const std::string& path);
    // Reads from descriptor, which this takes over and closes. name is the
    // file's name for messages.
    TPictureInput(int descriptor, std::string name);
    ~TPictureInput();
    TPictureInput(const TPictureInput&) = delete;
    TPictureInput& operator=(const TPictureInput&) = delete;

    const std::string& Name() const noexcept { return FileName; }
    // True for a regular file, whose Size is known and which PositionedRead
    // can read anywhere.
    bool Regular() const noexcept { return IsRegular; }
    std::uint64_t Size() const noexcept { return FileSize; }
    // Bytes handed out by Read so far.
    std::uint64_t Position() const noexcept { return Offset; }

    // Up to count bytes (at most BufferSize) from the read position, without
    // moving it; fewer only where the input ends.
    std::span<const std::uint8_t> Peek(std::size_t count);

    // Up to count bytes into into; fewer only where the input ends. Throws
    // EReadError "Stream read error" when reading fails.
    std::size_t Read(void* into, std::size_t count);

    // The bytes that follow, as many as are buffered, or when none are, as
    // many as one read of the file gives: empty only where the input ends.
    // A reader that scans bytes one by one takes them from here, so that it
    // never waits for bytes the picture does not hold, nor takes any it does
    // not use. Consume hands them out.
    std::span<const std::uint8_t> Buffered();
    // Hands out the first count bytes of Buffered(), count being at most
    // its size.
    void Consume(std::size_t count) noexcept;

    // Passes over the next count bytes; fewer only where the input ends.
    std::uint64_t Skip(std::uint64_t count);

    // Up to count bytes at offset of a regular file, whatever the read
    // position; fewer only where the file ends.
    std::size_t PositionedRead(void* into, std::size_t count, std::uint64_t offset) const;

    // The rest of the input, at most limit bytes; more than limit is an
    // error the caller words, told by the flag.
    std::vector<std::uint8_t> ReadRest(std::size_t limit, bool& overLimit);

    // The errno of the read that failed, 0 while none did: an input that
    // stopped short with Error() == 0 simply ended.
    int Error() const noexcept { return ErrorValue; }

    static constexpr std::size_t BufferSize = std::size_t{1} << 16;

private:
    // One read of the file into into, at most count bytes; 0 at its end.
    std::size_t ReadOnce(std::uint8_t* into, std::size_t count);
    // Reads until the buffer holds count bytes or the file ends.
    void Fill(std::size_t count);

    // A pipe, FIFO or device is read through the platform's descriptor
    // source, which waits for a FIFO's writer and for a descriptor opened
    // without blocking.
    std::optional<Platform::TDescriptorSource> Stream;
    int ErrorValue = 0;
    int Fd = -1;
    std::string FileName;
    bool IsRegular = false;
    std::uint64_t FileSize = 0;
    std::uint64_t Offset = 0;
    // Bytes read from the file that Read has not handed out yet:
    // Buffer[Start, End). Made on the first fill, BufferSize bytes, and left
    // uncleared: only the pages reads reach are ever touched.
    std::unique_ptr<std::uint8_t[]> Buffer;
    // Bytes a fill asks for at least: a few kilobytes at first, for the
    // headers of a file whose pixels mostly go straight to their place,
    // twice as many each fill after, up to BufferSize.
    std::size_t ReadSize = std::size_t{1} << 12;
    std::size_t Start = 0;
    std::size_t End = 0;
    // Bytes taken from the file so far, buffered ones included.
    std::uint64_t FileOffset = 0;
};

} // namespace Formats
