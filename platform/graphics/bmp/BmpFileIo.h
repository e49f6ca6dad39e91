// File access for the graphics classes, with the platform's exceptions.
#pragma once

#include "BmpImage.h"
#include "Classes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Bmp {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : Fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const noexcept { return Fd; }
    // Closes now, so that a failure to write out can be reported.
    bool Close() noexcept;

private:
    int Fd;
};

// An open file to read. Throws EFOpenError "Cannot open file <path>" when the
// file cannot be opened or is a folder.
struct InputFile {
    explicit InputFile(const std::string& path);

    FileDescriptor File;
    // Its length, or nothing for a pipe or device, whose length is unknown.
    bool Regular = false;
    std::uint64_t Size = 0;
};

// Reads up to size bytes from offset; fewer only where the file ends. Throws
// EReadError "Stream read error" when reading fails.
std::size_t ReadAt(const InputFile& input, std::uint8_t* into, std::size_t size,
                   std::uint64_t offset);

// A whole file's bytes, in memory that is not cleared first.
class FileContents {
public:
    std::span<const std::uint8_t> Bytes() const noexcept { return {Data.get(), Size}; }

    // Throws EReadError when reading fails, std::bad_alloc.
    static FileContents Read(const InputFile& input);

private:
    PixelBuffer Data;
    std::size_t Size = 0;
};

// A file to write, created or truncated. Throws EFOpenError "Cannot create
// file <path>" when it cannot be, and EWriteError "Stream write error" when
// writing or closing fails.
class OutputFile final : public TStream {
public:
    explicit OutputFile(const std::string& path);

    void WriteBuffer(const void* Buffer, std::size_t Count) override;
    // Closes now, so that a failure to write out can be reported.
    void Close();

private:
    FileDescriptor File;
};

} // namespace Bmp
