#include "EdgeFile.h"

#include "OutputFile.h"
#include "PictureFiles.h"
#include "SourceFile.h"

void WriteEdgeMap(const std::string& input, const std::string& output,
                  Formats::TPictureFormat format, const Edge::TThresholds& thresholds,
                  const Edge::TThreading& threading, const Formats::TReadLimits& limits,
                  TTemporaryListing* listing) {
    const TSourceFile source =
        input == "-" ? TSourceFile::StandardInput(input) : TSourceFile(input);
    // An input that cannot be opened is the failure, whatever the output is:
    // a folder given as an input has no name its output could take.
    Api::CheckOpened(source);
    const TOutputFile target =
        output == "-" ? TOutputFile::StandardOutput(output) : TOutputFile(output);
    Api::WriteEdgeMapFile(source, target, format, thresholds, threading, limits, listing);
}
