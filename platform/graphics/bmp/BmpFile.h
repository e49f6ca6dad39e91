// The codec's file access: a descriptor that closes itself, and a file to
// write as a stream.
#pragma once

#include "Classes.h"

#include <cstddef>
#include <cstdint>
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
