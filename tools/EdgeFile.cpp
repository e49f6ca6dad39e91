#include "EdgeFile.h"

#include "DetectEdges.h"
#include "FileError.h"
#include "Graphics.h"
#include "OutputFile.h"
#include "PictureInput.h"
#include "SourceFile.h"

#include <memory>
#include <unistd.h>
#include <utility>

namespace {

// Runs step, reporting the platform's failures as failures of file.
template <class TStep>
auto About(const std::string& file, TStep&& step) {
    try {
        return step();
    } catch (const EFileError&) {
        throw;
    } catch (const Exception& error) {
        throw EFileError(file, error.Message());
    }
}

} // namespace

void WriteEdgeMap(const std::string& input, const std::string& output,
                  Formats::TPictureFormat format, const Edge::TThresholds& thresholds) {
    const TSourceFile source(input);
    const TOutputFile target = About(output, [&] { return TOutputFile(output); });
    if (source.Id() && target.Id() == source.Id()) {
        throw EFileError(output, "Refusing to write over the input file " + input);
    }

    if (source.Error() != 0) {
        throw EFileError(input, WithReason("Cannot open file " + input, source.Error()));
    }

    // Read from the descriptor opened above, whatever kind of file it is.
    TBitmap picture;
    Formats::TPictureInput pictureInput(::dup(source.Descriptor()), input);
    try {
        picture = Formats::ReadPicture(pictureInput);
    } catch (const EReadError& error) {
        // A stream that ends early has no reason; a failed read has errno.
        throw EFileError(input, WithReason(error.Message(), pictureInput.Error()));
    } catch (const Exception& error) {
        throw EFileError(input, error.Message());
    }
    // Handing the picture over lets the pass work in its pixels instead of a
    // copy, which keeps time and peak memory down on large pictures.
    const TBitmap edges = DetectEdges(std::move(picture), thresholds);

    About(output, [&] {
        const std::unique_ptr<TPictureOutput> file = target.Open();
        Formats::WritePicture(*file, edges, format);
        file->Commit();
    });
}
