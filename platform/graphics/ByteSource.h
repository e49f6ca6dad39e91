// Where a picture is read from: bytes pulled in order, as many as the reader
// asks for and no more, from a file descriptor or from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Platform {

class TByteSource {
public:
    TByteSource() = default;
    TByteSource(const TByteSource&) = delete;
    TByteSource& operator=(const TByteSource&) = delete;
    virtual ~TByteSource() = default;

    // Reads at least one and at most bytes bytes into into, as read(2) does,
    // and returns how many came; 0 at the end or when reading fails, which
    // Error() tells apart. Never reads ahead of what is asked.
    virtual std::size_t ReadSome(std::uint8_t* into, std::size_t bytes) = 0;

    // Passes over bytes bytes and returns how many it passed: fewer only at
    // the end or on failure.
    virtual std::uint64_t Skip(std::uint64_t bytes);

    // The bytes left, where that is known before reading them (a regular
    // file, memory); nothing for a pipe or a device.
    virtual std::optional<std::uint64_t> Remaining() const noexcept { return std::nullopt; }

    // Reads until bytes bytes are in into, the source ends or reading fails;
    // returns how many came.
    std::size_t Read(std::uint8_t* into, std::size_t bytes);

    // The errno of the failed read; 0 while none failed, so that a source
    // that stopped short with Error() == 0 simply ended.
    int Error() const noexcept { return ErrorValue; }

protected:
    void Fail(int error) noexcept { ErrorValue = error; }

private:
    int ErrorValue = 0;
};

// Raises the buffer of the pipe at descriptor to 1 MiB, the most any user may
// ask for by default, so that the programs at its two ends pass a 1080p frame
// in a few pieces rather than a hundred of the usual 64 KiB, each a wait and
// a wake-up of both. Anything but a pipe, or a pipe the system will not
// widen, is left as it was.
void WidenPipe(int descriptor) noexcept;

// An open file descriptor read from its current offset, which it neither
// owns nor closes. A regular file's length is known and skipping seeks. A
// descriptor opened without blocking is waited on with poll, and a FIFO is
// waited on until a writer has opened it and written or gone (reading it
// before would find its end at once), as a blocking reader of it would.
class TDescriptorSource final : public TByteSource {
public:
    explicit TDescriptorSource(int descriptor) noexcept;

    std::size_t ReadSome(std::uint8_t* into, std::size_t bytes) override;
    std::uint64_t Skip(std::uint64_t bytes) override;
    std::optional<std::uint64_t> Remaining() const noexcept override;

private:
    // False when poll fails; Error() says why.
    bool WaitForData() noexcept;

    int Descriptor;
    bool Regular = false;
    bool Fifo = false;
    bool Waited = false;
    std::uint64_t Left = 0;
};

// Bytes held in memory, handed out at most chunk at a time, so that the
// short reads of a pipe can be had from memory too.
class TMemorySource final : public TByteSource {
public:
    explicit TMemorySource(std::span<const std::uint8_t> bytes,
                           std::size_t chunk = SIZE_MAX) noexcept
        : Bytes(bytes), Chunk(chunk == 0 ? 1 : chunk) {}

    std::size_t ReadSome(std::uint8_t* into, std::size_t bytes) override;
    std::uint64_t Skip(std::uint64_t bytes) override;
    std::optional<std::uint64_t> Remaining() const noexcept override { return Bytes.size(); }

private:
    std::span<const std::uint8_t> Bytes;
    std::size_t Chunk;
};

} // namespace Platform
