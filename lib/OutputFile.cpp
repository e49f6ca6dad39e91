/*
 * Works out how a picture can be written to a given name or to standard output, and hands out the
 * object that takes its bytes. Construction settles the kind of file and its id without opening
 * the file itself; Open later acts on that kind. A regular or missing file goes to TAtomicFile,
 * which shows nothing until Commit. Standard output, devices, FIFOs and sockets go to TDirectFile,
 * whose bytes are on their way at once and cannot be taken back.
 */
#include "OutputFile.h"

#include "AtomicFile.h"
#include "ByteSource.h"
#include "FileError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Writes straight into a file that is already open; closes it on Commit
// when it owns it.
class TDirectFile final : public TPictureOutput {
public:
    // The descriptor is where bytes go; owned holds that same descriptor if Commit or destruction
    // is to close it, and is a closed handle for standard output, which stays open.
    TDirectFile(int descriptor, TFileHandle owned, const std::string& name)
        : Descriptor(descriptor), Owned(std::move(owned)), Name(name) {
        Platform::WidenPipe(descriptor);
    }

    void WriteBuffer(const void* Buffer, std::size_t Count) override {
        WriteAll(Descriptor, Buffer, Count, Name);
    }

    void Commit() override {
        // Closing can reveal a failure of a write that went before it.
        if (Owned.IsOpen() && !Owned.Close()) {
            throw SystemFileError(Name, "Stream write error", errno);
        }
    }

private:
    int Descriptor;
    TFileHandle Owned;
    std::string Name;
};

} // namespace

TOutputFile TOutputFile::StandardOutput(const std::string& name) {
    TOutputFile output;
    output.NameValue = name;
    output.Kind = TKind::StandardOutput;
    struct stat status {};
    // This fails with EBADF when the program was started with its standard output closed.
    if (::fstat(STDOUT_FILENO, &status) != 0) {
        throw SystemFileError(name, "Cannot create file " + name, errno);
    }
    // With the id known, WriteEdgeMapFile can refuse a standard output that is redirected into the
    // input file.
    output.IdValue = TFileId::Of(status);
    return output;
}

TOutputFile::TOutputFile(const std::string& name) : NameValue(name) {
    const auto fail = [&name](int error) {
        return SystemFileError(name, "Cannot create file " + name, error);
    };
    struct stat status {};
    Location = LocateFile(name);
    // LocateFile has already followed the links, so the name is looked up in the folder it holds
    // open without following another.
    if (::fstatat(Location.Folder.Get(), Location.Name.c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
        0) {
        if (errno != ENOENT) {
            throw fail(errno);
        }
        // IdValue stays empty for a missing file, so it can never equal the id of an input.
        Kind = TKind::Replaced;
        return;
    }
    IdValue = TFileId::Of(status);
    if (S_ISREG(status.st_mode)) {
        Kind = TKind::Replaced;
    } else if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
        // A terminal is a character device and passes here; Open refuses it with isatty.
        Kind = TKind::Stream;
    } else if (S_ISSOCK(status.st_mode)) {
        Kind = TKind::Socket;
    } else if (S_ISDIR(status.st_mode)) {
        throw fail(EISDIR);
    } else {
        throw ERefusedFile(name, "Cannot create file " + name + " (a block device is not written)");
    }
}

std::unique_ptr<TPictureOutput> TOutputFile::Open(TTemporaryListing* listing) const {
    switch (Kind) {
    case TKind::StandardOutput:
        if (::isatty(STDOUT_FILENO) == 1) {
            throw ETerminalOutput(NameValue);
        }
        return std::make_unique<TDirectFile>(STDOUT_FILENO, TFileHandle(), NameValue);
    case TKind::Replaced:
        // TAtomicFile takes the name and follows its links anew, so Location plays no part in this
        // case.
        return std::make_unique<TAtomicFile>(NameValue, TAtomicFile::TTemporary::Unnamed, listing);
    case TKind::Stream: {
        // Without O_CREAT, a device or FIFO that has vanished since construction is an error
        // rather than a new regular file. O_NOCTTY keeps a terminal from becoming the controlling
        // one before isatty can turn it away.
        TFileHandle file(::openat(Location.Folder.Get(), Location.Name.c_str(),
                                  O_WRONLY | O_NOCTTY | O_CLOEXEC));
        if (!file.IsOpen()) {
            throw SystemFileError(NameValue, "Cannot create file " + NameValue, errno);
        }
        if (::isatty(file.Get()) == 1) {
            throw ETerminalOutput(NameValue);
        }
        const int descriptor = file.Get();
        return std::make_unique<TDirectFile>(descriptor, std::move(file), NameValue);
    }
    case TKind::Socket:
        return ConnectSocket();
    }
    // Each case above returns or throws, so no named kind gets here.
    return nullptr;
}

std::unique_ptr<TPictureOutput> TOutputFile::ConnectSocket() const {
    // A socket's address is a short path; reaching it through the folder
    // already open keeps it short whatever the folder's own path.
    const std::string address =
        "/proc/self/fd/" + std::to_string(Location.Folder.Get()) + "/" + Location.Name;
    sockaddr_un peer{};
    peer.sun_family = AF_UNIX;
    // One byte is kept for the closing zero that memcpy copies along. Linux gives sun_path 108
    // bytes, so with a one-digit descriptor the prefix takes 16 and the socket's name may have up
    // to 91.
    if (address.size() >= sizeof peer.sun_path) {
        throw SystemFileError(NameValue, "Cannot create file " + NameValue, ENAMETOOLONG);
    }
    std::memcpy(peer.sun_path, address.c_str(), address.size() + 1);
    TFileHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsOpen() ||
        ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        throw SystemFileError(NameValue, "Cannot create file " + NameValue, errno);
    }
    const int descriptor = socket.Get();
    return std::make_unique<TDirectFile>(descriptor, std::move(socket), NameValue);
}
