// A picture's file, opened once and read through that one descriptor: the
// system's reason when opening fails, which the picture layer's message does
// not carry, and which file it is, so that no output replaces it.
#pragma once

#include "FileHandle.h"
#include "FileId.h"

#include <optional>
#include <string>

class TSourceFile {
public:
    // Opens name without waiting: a FIFO with no writer opens at once, and
    // its reader waits for the writer later (see Platform::TDescriptorSource).
    // Any kind of file but a folder is taken: regular files, FIFOs, pipes,
    // character devices. Never throws for a file that cannot be opened.
    explicit TSourceFile(const std::string& name);

    // Standard input, read from where it stands, named name in messages.
    static TSourceFile StandardInput(const std::string& name);

    const std::string& Name() const noexcept { return NameValue; }

    // Why opening failed: errno, EISDIR for a folder, 0 when it opened.
    int Error() const noexcept { return ErrorValue; }
    // The file opened, when it was.
    const std::optional<TFileId>& Id() const noexcept { return IdValue; }
    // The open file, read from where it stands; -1 when opening failed.
    int Descriptor() const noexcept { return File.Get(); }

private:
    TSourceFile(const std::string& name, int descriptor);

    TFileHandle File;
    std::string NameValue;
    int ErrorValue = 0;
    std::optional<TFileId> IdValue;
};
