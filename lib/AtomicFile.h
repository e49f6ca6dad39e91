// Writing a file so that readers see either its old content or the whole new one.
#pragma once

#include "FileError.h"
#include "FileHandle.h"
#include "FileLocation.h"
#include "PictureOutput.h"
#include "TemporaryNames.h"

#include <memory>
#include <string>
#include <sys/types.h>

// A new file that takes the place of a regular file, or of no file, on Commit.
//
// A symbolic link is followed (to the file it names, existing or not) and
// stays a link: the file it leads to is replaced in that file's own folder. A
// replaced file's permission bits (and, where allowed, owner) carry over; a
// new file gets 0666 less the umask. Unless committed, nothing is left behind.
//
// The bytes go to a file without a name (O_TMPFILE) that gets one only when
// complete, so even a killed process leaves nothing. Where the file system has
// no such files, they go to a file with a short temporary name (".ce-" and six
// letters) beside the target, entered in the program's listing (when it
// gives one) for as long as they exist. Any name the file system accepts
// works as the target, up to 255 bytes.
//
// Throws EFileError "Cannot create file <path> (reason)" when the target is
// not a regular file or cannot be created or replaced, and "Stream write
// error (reason)" when writing fails.
class TAtomicFile : public TPictureOutput {
public:
    enum class TTemporary { Unnamed, Named };

    explicit TAtomicFile(const std::string& path, TTemporary temporary = TTemporary::Unnamed,
                         TTemporaryListing* listing = nullptr);
    ~TAtomicFile() override;

    void WriteBuffer(const void* Buffer, std::size_t Count) override;
    void Commit() override;

    // How the bytes are held until Commit.
    TTemporary Temporary() const noexcept { return Method; }

private:
    bool CreateUnnamed();
    void CreateNamed();
    void KeepPermissions();
    void NameUnnamed();
    // Closes and removes the temporary file.
    void Discard() noexcept;
    EFileError CreateError(int error) const;
    EFileError WriteError(int error) const;

    std::string Target;
    TFileLocation Location;
    TTemporary Method;
    TTemporaryListing* Listing;
    bool Replaces = false;
    mode_t Mode = 0;
    uid_t Owner = 0;
    gid_t Group = 0;
    TFileHandle File;
    // Held while a temporary name exists: throughout the named method, and
    // for the moment between naming an unnamed file and its rename.
    std::unique_ptr<TTemporaryName> Name;
    bool Committed = false;
};
