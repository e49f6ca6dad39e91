// Picture files as every front end reads and writes them: canny-edge, the
// library's ReadImage and WriteImage, and through them Python.
#pragma once

#include "Definition.h"
#include "FileError.h"
#include "Graphics.h"
#include "OutputFile.h"
#include "PassThreads.h"
#include "PictureFile.h"
#include "SourceFile.h"
#include "TemporaryNames.h"

#include <cannyedge/Image.h>
#include <exception>
#include <string>

namespace Api {

// Throws EFileError "Cannot open file NAME (reason)" about source when it
// could not be opened.
void CheckOpened(const TSourceFile& source);

// Runs step, reporting the platform's failures as failures of file: an
// EFileError with the platform's message, the platform's exception nested in
// it (std::throw_with_nested). An EFileError goes on as it is.
template <class TStep>
auto About(const std::string& file, TStep&& step) {
    try {
        return step();
    } catch (const EFileError&) {
        throw;
    } catch (const Exception& error) {
        std::throw_with_nested(EFileError(file, error.Message()));
    }
}

// The picture in source, in any format (told by the content), as an RGB
// image, refused when it has more pixels than limits allow. It is read a few
// rows at a time straight into the image: no more memory than the image for
// the formats read by rows, so that it may have more than MaxPixels when
// limits allow. Throws EFileError about the source when it could not be
// opened or a read failed, with the system's reason; the platform's
// exceptions for its content (EReadError for data that ends early,
// EInvalidGraphic, a codec's Exception); std::bad_alloc.
cannyedge::Image ReadRgbImageFile(const TSourceFile& source, const Formats::TReadLimits& limits);

// Writes picture to output in format, as a whole (see TOutputFile): a named
// temporary file is entered in listing, when there is one. Throws EFileError
// about the output when it cannot be created or written, and the codec's
// Exception when the format cannot hold the picture.
void WritePictureFile(const TOutputFile& output, const TBitmap& picture,
                      Formats::TPictureFormat format, TTemporaryListing* listing = nullptr);

// The pictures in source through the pass with thresholds and threading,
// their edge maps written to target in format, one after another, each
// written out whole as soon as it is done: what canny-edge INPUT OUTPUT does.
// Each picture is read within limits.
// A source that is a stream of pictures (Formats::TPictureStream) gives a
// map for each; when one of them fails, the maps of those before it are
// written (a file replaced holds them) and its failure is thrown. Maps
// written as TIFF are the pages of one file, in order; in any other format
// they follow one another, a multi-page TIFF's pages as a stream's pictures. Refuses to
// write over the source itself, by whatever name (EFileError about target,
// errno EEXIST). Every failure is an EFileError naming the file it is about
// (see About); the output is not touched before the first picture is read.
//
// A picture of more than streaming.AbovePixels pixels goes through the pass
// that streams (Edge::RunStreamPass): its rows are read, passed and written
// a chunk at a time, so that its memory is a window of rows whatever its
// size. Smaller ones are read whole and passed in their own pixels, which is
// quicker for them. Both give the same map. A streamed picture that fails
// part way leaves a file to be replaced as it was, since its map is cut
// short (a pipe has the rows written before).
struct TStreaming {
    // 32 million: the whole picture's pass then holds at most some 140 MB.
    std::uint64_t AbovePixels = std::uint64_t{1} << 25;
    // The streaming pass's chunks of rows: 0 for as many as suit the width.
    int ChunkRows = 0;
};

void WriteEdgeMapFile(const TSourceFile& source, const TOutputFile& target,
                      Formats::TPictureFormat format, const Edge::TThresholds& thresholds,
                      const Edge::TThreading& threading, const Formats::TReadLimits& limits,
                      TTemporaryListing* listing = nullptr, const TStreaming& streaming = {});

} // namespace Api
