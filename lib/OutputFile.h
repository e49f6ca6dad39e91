// The file a picture is written to: what kind of file its name leads to, and
// opening it.
#pragma once

#include "FileId.h"
#include "FileLocation.h"
#include "PictureOutput.h"
#include "TemporaryNames.h"

#include <memory>
#include <optional>
#include <string>

// A regular file or a name with no file is replaced or created as a whole
// (TAtomicFile), through symbolic links. A character
// device, a FIFO or a socket is written directly, with no temporary file, and
// stays what it is. Nothing else is written: a folder or a block device is
// refused, and so is a terminal, since a picture is no text.
class TOutputFile {
public:
    // Looks at what name leads to, opening nothing. Throws EFileError
    // "Cannot create file <name> (reason)", ERefusedFile for a folder or a
    // block device.
    explicit TOutputFile(const std::string& name);

    // Standard output, named name in messages.
    static TOutputFile StandardOutput(const std::string& name);

    // The name it was given.
    const std::string& Name() const noexcept { return NameValue; }

    // The file that would be written or replaced; nothing for a new one.
    const std::optional<TFileId>& Id() const noexcept { return IdValue; }

    // Opens it for writing; a FIFO waits for a reader. A temporary file that
    // has a name is entered in listing, when there is one. Throws EFileError,
    // and ETerminalOutput for a terminal.
    std::unique_ptr<TPictureOutput> Open(TTemporaryListing* listing = nullptr) const;

private:
    enum class TKind { StandardOutput, Replaced, Stream, Socket };

    TOutputFile() = default;

    std::unique_ptr<TPictureOutput> ConnectSocket() const;

    std::string NameValue;
    TKind Kind = TKind::Replaced;
    TFileLocation Location;
    std::optional<TFileId> IdValue;
};
