#include "PictureFiles.h"

#include "DetectEdges.h"
#include "PictureInput.h"

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace Api {

void CheckOpened(const TSourceFile& source) {
    if (source.Error() != 0) {
        throw SystemFileError(source.Name(), "Cannot open file " + source.Name(), source.Error());
    }
}

TBitmap ReadPictureFile(const TSourceFile& source) {
    CheckOpened(source);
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

void WriteEdgeMapFile(const TSourceFile& source, const TOutputFile& target,
                      Formats::TPictureFormat format, const Edge::TThresholds& thresholds,
                      const Edge::TThreading& threading, TTemporaryListing* listing) {
    if (source.Id() && target.Id() == source.Id()) {
        throw EFileError(target.Name(), "Refusing to write over the input file " + source.Name(),
                         EEXIST);
    }
    // Handing the picture over lets the pass work in its pixels instead of a
    // copy, which keeps time and peak memory down on large pictures.
    const TBitmap edges = DetectEdges(About(source.Name(), [&] { return ReadPictureFile(source); }),
                                      thresholds, threading);
    About(target.Name(), [&] { WritePictureFile(target, edges, format, listing); });
}

} // namespace Api
