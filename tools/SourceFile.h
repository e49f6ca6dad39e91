// What the tool learns by opening an input itself before the picture layer
// reads it: the system's reason when opening fails, which the layer's message
// does not carry, and which file the input is, so that no output replaces it.
#pragma once

#include "FileHandle.h"
#include "FileId.h"

#include <optional>
#include <string>

class TSourceFile {
public:
    // Opens name without waiting (a FIFO with no writer opens at once).
    // Never throws for a file that cannot be opened.
    //
    // The file stays open for as long as this lives, which must be until the
    // picture layer has opened the name too: a FIFO's writer, let in by this
    // opening, must never find the FIFO without a reader, or it would die of
    // SIGPIPE before the picture layer came.
    explicit TSourceFile(const std::string& name);

    // Why opening failed: errno, EISDIR for a folder, 0 when it opened.
    int Error() const noexcept { return ErrorValue; }
    // The file opened, when it was.
    const std::optional<TFileId>& Id() const noexcept { return IdValue; }

private:
    TFileHandle File;
    int ErrorValue = 0;
    std::optional<TFileId> IdValue;
};
