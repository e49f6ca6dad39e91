// The file WriteImage writes: a whole new file that replaces the old one only
// once it is complete.
#pragma once

#include "Classes.h"

#include <cstddef>
#include <string>

namespace Api {

// Bytes for the file at path. Where path is absent or a regular file (or a
// link to one), they go to a new file in the same folder that Commit renames
// over it; the new file takes the old one's permission bits, or those the
// umask leaves of 0666. Where path is a pipe, a device or another special
// file, they are written into it. Unless committed, the temporary file is
// removed when this goes. Every failure throws cannyedge::FileError with the
// system's reason.
class ReplacedFile final : public TStream {
public:
    explicit ReplacedFile(const std::string& path);
    ~ReplacedFile() override;

    void WriteBuffer(const void* Buffer, std::size_t Count) override;
    void Commit();

private:
    [[noreturn]] void Fail(int error) const;

    std::string Path;
    std::string Target;
    std::string Temporary;
    int Descriptor = -1;
    bool Committed = false;
};

} // namespace Api
