#include "AtomicFile.h"

#include "FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the kernel gives a path to an open file, which linkat can follow.
std::string ProcPath(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// 0666 lets the umask decide for a new file, as for any other.
constexpr mode_t NewFileMode = 0666;

} // namespace

TAtomicFile::TAtomicFile(const std::string& path, TTemporary temporary, TTemporaryListing* listing)
    : Target(path), Location(LocateFile(path)), Method(temporary), Listing(listing) {
    struct stat status {};
    if (::fstatat(Location.Folder.Get(), Location.Name.c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
        0) {
        if (S_ISDIR(status.st_mode)) {
            throw CreateError(EISDIR);
        }
        if (!S_ISREG(status.st_mode)) {
            throw ERefusedFile(path, "Cannot create file " + path + " (not a regular file)");
        }
        Replaces = true;
        Mode = status.st_mode & 07777;
        Owner = status.st_uid;
        Group = status.st_gid;
    } else if (errno != ENOENT) {
        throw CreateError(errno);
    }
    if (Method == TTemporary::Named || !CreateUnnamed()) {
        Method = TTemporary::Named;
        CreateNamed();
    }
    try {
        KeepPermissions();
    } catch (...) {
        // No destructor runs for a constructor that throws.
        Discard();
        throw;
    }
}

TAtomicFile::~TAtomicFile() {
    if (!Committed) {
        Discard();
    }
}

void TAtomicFile::Discard() noexcept {
    File.Close();
    if (Name) {
        ::unlinkat(Location.Folder.Get(), Name->Get(), 0);
        Name.reset();
    }
}

EFileError TAtomicFile::CreateError(int error) const {
    return SystemFileError(Target, "Cannot create file " + Target, error);
}

EFileError TAtomicFile::WriteError(int error) const {
    return SystemFileError(Target, "Stream write error", error);
}

bool TAtomicFile::CreateUnnamed() {
    File = TFileHandle(
        ::openat(Location.Folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode));
    if (!File.IsOpen()) {
        // The file system, or a kernel before 3.11, has no unnamed files.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return false;
        }
        throw CreateError(errno);
    }
    // Naming it later goes through /proc, which a chroot may lack.
    struct stat status {};
    if (::stat(ProcPath(File.Get()).c_str(), &status) != 0) {
        File.Close();
        return false;
    }
    return true;
}

void TAtomicFile::CreateNamed() {
    Name = std::make_unique<TTemporaryName>(Location.Folder.Get(), Listing);
    for (;;) {
        File = TFileHandle(::openat(Location.Folder.Get(), Name->Get(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode));
        if (File.IsOpen()) {
            return;
        }
        if (errno != EEXIST) {
            const int error = errno;
            Name.reset();
            throw CreateError(error);
        }
        Name->Renew();
    }
}

void TAtomicFile::KeepPermissions() {
    if (!Replaces) {
        return;
    }
    // Only a privileged process may give a file away; for anyone else the
    // file stays theirs, as with any file they write.
    if (::fchown(File.Get(), Owner, Group) != 0 && errno != EPERM) {
        throw CreateError(errno);
    }
    // After the owner, which clears the set-user-ID bits.
    if (::fchmod(File.Get(), Mode) != 0) {
        throw CreateError(errno);
    }
}

void TAtomicFile::WriteBuffer(const void* Buffer, std::size_t Count) {
    WriteAll(File.Get(), Buffer, Count, Target);
}

void TAtomicFile::NameUnnamed() {
    const int folder = Location.Folder.Get();
    const std::string source = ProcPath(File.Get());
    // A new name is taken at once; only replacing goes through a temporary
    // name, since linkat never replaces.
    if (!Replaces &&
        ::linkat(AT_FDCWD, source.c_str(), folder, Location.Name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return;
    }
    if (!Replaces && errno != EEXIST) {
        throw CreateError(errno);
    }
    Name = std::make_unique<TTemporaryName>(folder, Listing);
    while (::linkat(AT_FDCWD, source.c_str(), folder, Name->Get(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno != EEXIST) {
            const int error = errno;
            Name.reset();
            throw CreateError(error);
        }
        Name->Renew();
    }
}

void TAtomicFile::Commit() {
    if (Method == TTemporary::Unnamed) {
        NameUnnamed();
    } else if (!File.Close()) {
        // Closing can reveal a failure of a write that went before it.
        throw WriteError(errno);
    }
    if (Name && ::renameat(Location.Folder.Get(), Name->Get(), Location.Folder.Get(),
                           Location.Name.c_str()) != 0) {
        throw CreateError(errno);
    }
    Committed = true;
    Name.reset();
    if (File.IsOpen() && !File.Close()) {
        throw WriteError(errno);
    }
}
