#include "EdgeFile.h"

#include "AtomicFile.h"
#include "DetectionPass.h"
#include "Graphics.h"
#include "SysUtils.h"

#include <filesystem>
#include <utility>

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

} // namespace

void WriteEdgeMap(const std::string& input, const std::string& output,
                  Formats::TPictureFormat format) {
    if (SameFile(input, output)) {
        throw EWriteError("Refusing to write over the input file " + input);
    }
    TBitmap source = Formats::ReadPicture(input);
    // Handing the picture over lets the pass work in its pixels instead of a
    // copy, which keeps time and peak memory down on large pictures.
    const TBitmap edges = DetectEdges(std::move(source));
    TAtomicFile file(output);
    Formats::WritePicture(file, edges, format);
    file.Commit();
}
