#include "EdgeFile.h"

#include "DetectEdges.h"
#include "FileError.h"
#include "Graphics.h"
#include "OutputFile.h"
#include "PictureFiles.h"
#include "SourceFile.h"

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
                  Formats::TPictureFormat format, const Edge::TThresholds& thresholds,
                  const Edge::TThreading& threading, TTemporaryListing* listing) {
    const TSourceFile source =
        input == "-" ? TSourceFile::StandardInput(input) : TSourceFile(input);
    // An input that cannot be opened is the failure, whatever the output is:
    // a folder given as an input has no name its output could take.
    if (source.Error() != 0) {
        throw SystemFileError(input, "Cannot open file " + input, source.Error());
    }
    const TOutputFile target =
        output == "-" ? TOutputFile::StandardOutput(output) : TOutputFile(output);
    if (source.Id() && target.Id() == source.Id()) {
        throw EFileError(output, "Refusing to write over the input file " + input);
    }
    // Handing the picture over lets the pass work in its pixels instead of a
    // copy, which keeps time and peak memory down on large pictures.
    const TBitmap edges = DetectEdges(About(input, [&] { return Api::ReadPictureFile(source); }),
                                      thresholds, threading);
    About(output, [&] { Api::WritePictureFile(target, edges, format, listing); });
}
