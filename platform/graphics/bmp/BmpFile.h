// The codec's file access: a file to read, whole or in pieces, and a file to
// write as a stream.
#pragma once

#include "BmpImage.h"
#include "Classes.h"
#include "HugePageBlock.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Platform::Bmp {

class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) noexcept : Fd(fd) {}
    ~TFileDescriptor();
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const noexcept { return Fd; }
    // Closes now, so that a failure to write out can be reported.
    bool Close() noexcept;

private:
    int Fd;
};

// A file to read: a regular file with its length, or a pipe or device, whose
// length is unknown.
class TInputFile {
public:
    explicit TInputFile(const std::string& path) noexcept;

    // False when the file cannot be opened or is a folder.
    bool Opened() const noexcept { return File.Get() >= 0; }
    bool Regular() const noexcept { return IsRegular; }
    std::uint64_t Size() const noexcept { return Length; }

    // Reads up to bytes bytes from offset into into and counts them in got;
    // fewer only where the file ends. A pipe is read in order, whatever the
    // offset. ReadFailed when reading fails.
    TBmpError ReadAt(std::uint8_t* into, std::size_t bytes, std::uint64_t offset,
                     std::size_t& got) const noexcept;

private:
    TFileDescriptor File;
    bool IsRegular = false;
    std::uint64_t Length = 0;
};

// A whole file's bytes, in memory that is not cleared first.
class TFileContents {
public:
    std::span<const std::uint8_t> Bytes() const noexcept { return {Data.Data(), Size}; }

    // ReadFailed when reading fails. Throws std::bad_alloc.
    static TBmpError Read(const TInputFile& input, TFileContents& contents);

private:
    THugePageBlock Data;
    std::size_t Size = 0;
};

// A file to write, created or truncated. Throws EFOpenError "Cannot create
// file <path>" when it cannot be, and EWriteError "Stream write error" when
// writing or closing fails, as every TStream reports its failures.
class TOutputFile final : public TStream {
public:
    explicit TOutputFile(const std::string& path);

    void WriteBuffer(const void* Buffer, std::size_t Count) override;
    // Closes now, so that a failure to write out can be reported.
    void Close();

private:
    TFileDescriptor File;
};

} // namespace Platform::Bmp
