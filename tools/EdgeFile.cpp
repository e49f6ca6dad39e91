#include "EdgeFile.h"

#include "AtomicFile.h"
#include "DetectionPass.h"
#include "Graphics.h"
#include "SysUtils.h"

#include <filesystem>
#include <optional>

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

} // namespace

void WriteEdgeMap(const std::string& input, const std::string& output) {
    if (SameFile(input, output)) {
        throw EWriteError("Refusing to write over the input file " + input);
    }
    std::optional<TBitmap> source(std::in_place);
    source->LoadFromFile(input);
    const TBitmap edges = DetectEdges(*source);
    // The source is no longer needed; dropping it before encoding keeps the
    // peak memory down on large pictures.
    source.reset();
    WriteFileAtomically(output, edges.SaveToBuffer());
}
