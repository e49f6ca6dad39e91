/*
 * Lets libtiff read and write through a TTiffData, whose bytes lie in a picture input, a file
 * descriptor or memory. OpenTiff hands libtiff the callbacks with that object as their handle;
 * they share its Position, which reads, writes and seeks move. Errors are kept as text in the same
 * object, and TiffError turns them into a message afterwards. The object must therefore outlive
 * the handle opened on it.
 */
#include "TiffIo.h"

#include "PictureInput.h"
#include "PictureRows.h"
#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace Formats {

namespace {

// The name libtiff gives the file in its messages.
constexpr const char* FileName = "picture";

TTiffData& DataOf(thandle_t handle) {
    return *static_cast<TTiffData*>(handle);
}

// The request is first cut to what is left: with 1000 bytes in all and Position at 900, asking for
// 200 gives 100. At or past the end it gives 0, which also keeps the subtraction from wrapping.
tmsize_t ReadProc(thandle_t handle, void* into, tmsize_t size) {
    TTiffData& data = DataOf(handle);
    if (size < 0) {
        return -1;
    }
    const std::uint64_t total = data.Size();
    const std::uint64_t left = data.Position < total ? total - data.Position : 0;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, std::uint64_t(size)));
    std::size_t got = count;
    if (data.Input != nullptr) {
        try {
            got = data.Input->PositionedRead(into, count, data.Position);
        } catch (const std::exception&) {
            // Errors cannot cross libtiff; a short read makes it fail.
            return -1;
        }
    } else if (data.File >= 0) {
        // One pread may return less than asked, so it is repeated until count is reached. Position
        // moves only after the loop, so a failure leaves it where it was.
        for (got = 0; got < count;) {
            const ssize_t part = ::pread(data.File, static_cast<std::uint8_t*>(into) + got,
                                         count - got, static_cast<off_t>(data.Position + got));
            if (part < 0 && errno == EINTR) {
                continue;
            }
            if (part <= 0) {
                return -1;
            }
            got += static_cast<std::size_t>(part);
        }
    } else if (count > 0) {
        std::memcpy(into, data.Bytes.data() + data.Position, count);
    }
    data.Position += got;
    return static_cast<tmsize_t>(got);
}

// A picture input is read-only here. Otherwise the write is completed in full or reported as -1,
// with Position moved only on success.
tmsize_t WriteProc(thandle_t handle, void* from, tmsize_t size) {
    TTiffData& data = DataOf(handle);
    if (data.Input != nullptr || size < 0) {
        return -1;
    }
    const auto count = static_cast<std::size_t>(size);
    if (data.File >= 0) {
        for (std::size_t done = 0; done < count;) {
            const ssize_t part = ::pwrite(data.File, static_cast<const std::uint8_t*>(from) + done,
                                          count - done, static_cast<off_t>(data.Position + done));
            if (part < 0 && errno == EINTR) {
                continue;
            }
            if (part <= 0) {
                return -1;
            }
            done += static_cast<std::size_t>(part);
        }
        data.Position += count;
        // libtiff goes back to patch earlier offsets, so the size is the furthest end reached, not
        // the end of the last write.
        data.FileSize = std::max(data.FileSize, data.Position);
        return size;
    }
    // Growing the vector can throw, and no exception may pass through libtiff's C code. When
    // Position lies past the end, resize fills the gap with zeros.
    try {
        const std::uint64_t end = data.Position + count;
        if (end > data.Bytes.size()) {
            data.Bytes.resize(static_cast<std::size_t>(end));
        }
        std::memcpy(data.Bytes.data() + data.Position, from, count);
        data.Position = end;
        return size;
    } catch (const std::exception&) {
        return -1;
    }
}

// offset is unsigned, so a step back arrives as a huge number and the sum wraps to the right
// place: from 100, a step of -20 gives 80. Seeking past the end is allowed.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    TTiffData& data = DataOf(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) {
        base = data.Position;
    } else if (whence == SEEK_END) {
        base = data.Size();
    }
    data.Position = base + offset;
    return data.Position;
}

// Closing the TIFF leaves the descriptor or input open; its owner closes it.
int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    return DataOf(handle).Size();
}

// Nothing is mapped: libtiff takes some paths only for mapped files (a strip
// byte count of 0 is refused there and read through elsewhere), and a picture
// must decode the same from a file as from the same bytes in memory.
int MapProc(thandle_t, void**, toff_t*) {
    return 0;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps the first error, as later ones are often only its consequences. Text beyond 511 characters
// is cut. Returning 1 tells libtiff the message is handled, so its global handler does not print
// it.
int ErrorHandler(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto& data = *static_cast<TTiffData*>(user);
    if (data.Error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        data.Error = text;
    }
    return 1;
}

// Warnings are dropped in the same way and never fail a read.
int WarningHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const noexcept { TIFFOpenOptionsFree(options); }
};

} // namespace

// Returns an empty handle on failure, with the reason in data.Error where one was reported. The
// handlers are set per open, not globally, so each message reaches its own data.
TiffHandle OpenTiff(TTiffData& data, const char* mode) {
    const std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) {
        data.Error = "Out of memory";
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ErrorHandler, &data);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), WarningHandler, &data);
    // No one allocation of libtiff's may pass the readers' working memory,
    // whatever a directory declares.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(WorkingMemory));
    // libtiff copies what it needs from the options, so they can be freed on return while the
    // handle lives on.
    return TiffHandle(TIFFClientOpenExt(FileName, mode, &data, ReadProc, WriteProc, SeekProc,
                                        CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
}

// Gives fallback when libtiff failed without a message. "picture: Bad value" comes out as "Bad
// value"; text without that prefix is returned whole.
std::string TiffError(const TTiffData& data, const char* fallback) {
    if (data.Error.empty()) {
        return fallback;
    }
    // libtiff starts many messages with the file's name, which here is ours.
    const std::string prefix = std::string(FileName) + ": ";
    return data.Error.starts_with(prefix) ? data.Error.substr(prefix.size()) : data.Error;
}

} // namespace Formats
