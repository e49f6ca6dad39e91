// What the tool learns by opening an input itself before the picture layer
// reads it: the system's reason when opening fails, which the layer's message
// does not carry, and which file the input is, so that no output replaces it.
#pragma once

#include "FileId.h"

#include <optional>
#include <string>

class TSourceFile {
public:
    // Opens name without waiting (a FIFO with no writer opens at once) and
    // closes it again. Never throws for a file that cannot be opened.
    explicit TSourceFile(const std::string& name);

    // Why opening failed: errno, EISDIR for a folder, 0 when it opened.
    int Error() const noexcept { return ErrorValue; }
    // The file opened, when it was.
    const std::optional<TFileId>& Id() const noexcept { return IdValue; }

private:
    int ErrorValue = 0;
    std::optional<TFileId> IdValue;
};
