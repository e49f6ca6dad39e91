// The pictures of one input, one after another: a stream of frames as
// ffmpeg's image2pipe and netpbm write them.
#pragma once

#include "Graphics.h"
#include "PictureFile.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Formats {

class TPictureInput;
class TRowReader;
class TTiffPages;

// The first picture is read as ReadPicture reads it, in any format. When it
// is PNM (P1 to P6), PAM (P7), BMP or PNG, more pictures in those formats may
// follow it, each read as it comes: the readers of those formats take no
// byte past a picture's end, so a picture is had as soon as its last byte
// is in, however long the stream goes on. A BMP spans the size its file
// header declares, padding included, as image2pipe cuts a stream of them.
// White space between pictures, which netpbm allows, is passed over, up to
// 4 KB. The stream ends where the input does, or where bytes follow that
// begin no picture: those are left unread, as a reader of one picture leaves
// whatever follows it. A TIFF is a stream of its pages, in order, each read
// as ReadPicture reads a TIFF's first page.
class TPictureStream {
public:
    // Each picture is read within limits.
    explicit TPictureStream(TPictureInput& input, const TReadLimits& limits = {}) noexcept;
    ~TPictureStream();
    TPictureStream(const TPictureStream&) = delete;
    TPictureStream& operator=(const TPictureStream&) = delete;

    // The next picture, or nothing at the end of the stream. The first
    // picture fails as ReadPicture does. A later one that the input ends
    // inside is EReadError "Picture N is truncated: the input ends inside
    // it"; its other failures are those of ReadPicture, their message
    // beginning "Picture N: ".
    std::optional<TBitmap> Next();

    // The same, the next picture opened for reading by rows: its headers
    // read and its size checked, its rows read as the reader hands them out
    // (OpenRowReader); nothing at the end of the stream. Its rows fail as
    // Next would.
    std::unique_ptr<TRowReader> NextRows();

    // The pictures begun so far, the one that failed included.
    int Begun() const noexcept { return Count; }

private:
    TPictureInput& Input;
    TReadLimits Limits;
    int Count = 0;
    bool Ended = false;
    // The pages of a TIFF input, and how many it holds.
    std::unique_ptr<TTiffPages> Pages;
    std::uint32_t PageCount = 0;
};

} // namespace Formats
