#include "PictureFiles.h"

#include "FileError.h"
#include "PictureInput.h"

#include <memory>
#include <unistd.h>

namespace Api {

TBitmap ReadPictureFile(const TSourceFile& source) {
    if (source.Error() != 0) {
        throw SystemFileError(source.Name(), "Cannot open file " + source.Name(), source.Error());
    }
    // Read from the descriptor opened once, whatever kind of file it is.
    Formats::TPictureInput input(::dup(source.Descriptor()), source.Name());
    try {
        return Formats::ReadPicture(input);
    } catch (const EReadError& error) {
        // A read that failed, rather than data that ended early.
        if (input.Error() != 0) {
            throw SystemFileError(source.Name(), error.Message(), input.Error());
        }
        throw;
    }
}

void WritePictureFile(const TOutputFile& output, const TBitmap& picture,
                      Formats::TPictureFormat format, TTemporaryListing* listing) {
    const std::unique_ptr<TPictureOutput> file = output.Open(listing);
    Formats::WritePicture(*file, picture, format);
    file->Commit();
}

} // namespace Api
