#include "BmpReader.h"

#include "BmpFile.h"
#include "BmpHeaders.h"
#include "BmpInput.h"
#include "BmpPixels.h"
#include "SysUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace Platform::Bmp {

namespace {

// The one place where a decoder's verdict becomes the platform's exception.
void ThrowOnError(TBmpError error, const std::string& path) {
    switch (error) {
    case TBmpError::None:
        return;
    case TBmpError::CannotOpen:
        throw EFOpenError("Cannot open file " + path);
    case TBmpError::ReadFailed:
    case TBmpError::Truncated:
        throw EReadError("Stream read error");
    case TBmpError::Invalid:
        break;
    }
    throw EInvalidGraphic("Bitmap image is not valid");
}

// Headers first, each step asking only for the bytes the step before showed
// it needs, then the pixels.
TBmpError Decode(TByteSource& source, TBmpImage& image) {
    TBmpInput input(source);
    std::vector<std::uint8_t> head;
    TBmpLayout layout;
    std::uint64_t needed = 0;
    for (;;) {
        const TBmpError error = ParseHeaders(head, layout, &needed);
        if (error != TBmpError::Truncated) {
            if (error != TBmpError::None) {
                return error;
            }
            break;
        }
        const std::size_t had = head.size();
        head.resize(static_cast<std::size_t>(needed));
        input.SetLimit(needed);
        if (!input.Take(head.data() + had, head.size() - had)) {
            return input.Failure();
        }
    }
    // The headers end at or before the pixels (ParseHeaders checks it).
    if (layout.PixelOffset < input.Position()) {
        return TBmpError::Invalid;
    }
    return DecodePixels(input, layout, image);
}

} // namespace

TBmpImage ReadBmp(std::span<const std::uint8_t> file) {
    TMemorySource source(file);
    return ReadBmp(source);
}

TBmpImage ReadBmp(TByteSource& source) {
    TBmpImage image;
    ThrowOnError(Decode(source, image), {});
    return image;
}

TBmpImage ReadBmpFile(const std::string& path) {
    // Without blocking, so that a FIFO opens at once, to be refused with
    // everything else that is not a regular file.
    const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        ThrowOnError(TBmpError::CannotOpen, path);
    }
    TDescriptorSource source(file.Get());
    TBmpImage image;
    ThrowOnError(Decode(source, image), path);
    return image;
}

} // namespace Platform::Bmp
